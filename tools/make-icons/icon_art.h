#pragma once

#include <vector>

namespace pekemaru::icon {

// The icon at `size` × `size` pixels, as non-premultiplied RGBA bytes row by row.
std::vector<unsigned char> render(int size);

}  // namespace pekemaru::icon

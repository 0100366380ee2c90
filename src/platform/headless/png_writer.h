#pragma once

#include <cstdint>
#include <string>

namespace pekemaru::platform {

// Writes an image of XRGB8888 pixels (0x00RRGGBB, rows `pitch` bytes apart) as an 8-bit
// RGB PNG file. False when the file cannot be written.
bool writePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              int pitch);

}  // namespace pekemaru::platform

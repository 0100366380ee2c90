#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pekemaru::classroom {

// The name of the entry of the current directory (the play folder) that is `name` in any
// ASCII letter case, as the game finds its files; nullopt when there is none.
std::optional<std::string> entryNamed(std::string_view name);

}  // namespace pekemaru::classroom

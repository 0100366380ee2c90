#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sets a folder holds, by the names of their question files, and the names among them
// that look like one mistyped.
namespace pekemaru::set_tool {

// The set names of the folder (file-system bytes, without ".Q"), sorted, as the game lists
// them at its set-name prompt; nullopt when the folder cannot be read.
std::optional<std::vector<std::string>> setsInFolder(const std::string& folder);

// The names of `sets` close to `name`: the same but for case, two edits or fewer apart, or
// one the start of the other, letters compared without case; the closest first.
std::vector<std::string> closeNames(std::string_view name, const std::vector<std::string>& sets);

}  // namespace pekemaru::set_tool

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pekemaru::platform {

// The folders a module is looked for in, from the program's own file: installed the
// modules are in prefix/lib/games/pekemaru (the game in prefix/games), in the build tree
// in lib/pekemaru beside bin/. Never the library path or the current folder: a module
// runs code, so only the program's own installation may supply one.
std::vector<std::filesystem::path> moduleFolderCandidates(const std::filesystem::path& executable);

// Loads the module `file` (what it does is `what`, e.g. "window") from the first folder of
// moduleFolderCandidates that exists, checks its tag and returns what its `entry` gives
// (an extern "C" function of no arguments returning const void*).
// nullptr, with `failure` saying why in plain words, when the module is missing, cannot be
// loaded (not a shared object, a library it needs missing), lacks the tag or the entry,
// or comes from another build. A module is loaded once and stays; a later call gives the
// first one's result.
const void* loadModule(const std::string& what, const std::string& file, const std::string& entry,
                       std::string& failure);

}  // namespace pekemaru::platform

#pragma once

#include <string>

namespace pekemaru::platform {

// Loads the module `file` (what it does is `what`, e.g. "window") from the first folder of
// installation::moduleFolderCandidates that exists, checks its tag and returns what its `entry`
// gives (an extern "C" function of no arguments returning const void*). nullptr, with `failure`
// saying why in plain words, when the module is missing, cannot be loaded (not a shared object, a
// library it needs missing), lacks the tag or the entry, or comes from another build. A module is
// loaded once and stays; a later call gives the first one's result.
const void* loadModule(const std::string& what, const std::string& file, const std::string& entry,
                       std::string& failure);

}  // namespace pekemaru::platform

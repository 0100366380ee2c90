#pragma once

#include <string>

namespace pekemaru::sets {

// The private temporary folder where an import writes the set to check it as the game will
// load it. Its name holds the process that made it
// ("pekemaru-set-<pid>-<start>-<boot>-XXXXXX"), so that one left by a killed run is known
// for a leftover without reading anything in it: each new one first sweeps those of ended
// runs (the running user's own only).
class CheckFolder {
  public:
    CheckFolder();
    ~CheckFolder();
    CheckFolder(const CheckFolder&) = delete;
    CheckFolder& operator=(const CheckFolder&) = delete;

    // Empty when the folder could not be made; `problem()` then says why.
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

  private:
    std::string path_;
    std::string problem_;
};

// Removes from `temporary` the check folders of runs that have ended.
void sweepCheckFolders(const std::string& temporary);

}  // namespace pekemaru::sets

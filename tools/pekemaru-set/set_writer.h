#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/folder_lock.h"
#include "findings.h"

namespace pekemaru::set_tool {

// A folder's lock, held for as long as this lives, with what interrupted commits left in
// the folder finished first: the tool reads and writes a folder's sets only while the game
// and other runs of the tool cannot be in the middle of writing them.
class FolderGuard {
  public:
    explicit FolderGuard(const std::string& folder);
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

    // False when an interrupted commit could not be finished: the folder's files may then
    // be a mix of two versions.
    bool finished() const { return finished_; }
    // Warns of the work folders left alone as another user's (or writable by others).
    void reportLeftAlone(Findings& findings) const;

  private:
    FolderLock lock_;
    bool finished_ = true;
    std::vector<std::string> leftAlone_;
};

// What to say when an interrupted commit could not be finished.
const char* unfinishedCommitMessage();

// Whether a file of this name exists, the case of its letters aside (as the game finds it).
bool existsAsGameFinds(std::string_view name);

}  // namespace pekemaru::set_tool

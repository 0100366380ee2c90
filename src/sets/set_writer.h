#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/folder_lock.h"
#include "sets/findings.h"

namespace pekemaru::sets {

// A folder's lock, held for as long as this lives, with what interrupted commits left in
// the folder finished first: a folder's sets are read and written only while the game and
// other writers cannot be in the middle of writing them.
class FolderGuard {
  public:
    enum class Wait { UntilFree, Not };
    // Waits for the lock (the game and other runs hold it only while they write or read a
    // few files), or with Wait::Not takes it only when it is free at once, for a thread
    // that must never stall (held() then says whether it was).
    explicit FolderGuard(const std::string& folder, Wait wait = Wait::UntilFree);
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

    // False when an interrupted commit could not be finished: the folder's files may then
    // be a mix of two versions.
    bool finished() const { return finished_; }
    bool held() const { return lock_.held(); }
    // Warns of the work folders left alone as another user's (or writable by others).
    void reportLeftAlone(Findings& findings) const;

  private:
    FolderLock lock_;
    bool finished_ = true;
    std::vector<std::string> leftAlone_;
};

// What to say when an interrupted commit could not be finished.
Message unfinishedCommitMessage();

// Whether a file of this name exists, the case of its letters aside (as the game finds it).
bool existsAsGameFinds(std::string_view name);

}  // namespace pekemaru::sets

#pragma once

#include <string>

namespace pekemaru {

// An exclusive lock on the working folder, held by one process at a time while it reads,
// places and rewrites a file the players of that folder share (RANK.DAT, FILENAME.DAT).
// Temporary files of a rewrite exist only while it is held, so whoever holds it may take
// the temporary file of any program that is not running for a leftover. The lock goes with
// the process: a program that ends in any way, even killed, holds it no more.
class FolderLock {
  public:
    FolderLock() = default;
    // The lock of another folder than the working one.
    explicit FolderLock(std::string folder) : folder_(std::move(folder)) {}
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock when no other process holds it; false when one does. A folder that
    // cannot be locked at all (not readable, or a file system whose locks fail, as on some
    // network mounts) counts as taken, but not exclusively: the rewrite goes on
    // unserialised rather than not at all.
    bool tryTake();
    void release();
    bool held() const { return held_; }
    // Whether tryTake really locked the folder, so that no other program is rewriting now.
    bool exclusive() const { return exclusive_; }

  private:
    std::string folder_ = ".";
    int fd_ = -1;
    bool held_ = false;
    bool exclusive_ = false;
};

}  // namespace pekemaru

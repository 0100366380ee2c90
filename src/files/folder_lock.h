#pragma once

#include <string>

namespace pekemaru {

// An exclusive lock on the working folder, held by one process at a time while it reads,
// places and rewrites a file the players of that folder share (RANK.DAT, FILENAME.DAT).
// Temporary files of a rewrite exist only while it is held, so whoever holds it may take
// any such file for the leftover of a program that ended. The lock goes with the process:
// a program that ends in any way, even killed, holds it no more.
class FolderLock {
  public:
    FolderLock() = default;
    // The lock of another folder than the working one.
    explicit FolderLock(std::string folder) : folder_(std::move(folder)) {}
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock when no other process holds it; false when one does. A folder that
    // cannot be locked at all (not readable, or a file system without locks) counts as
    // taken: the rewrite goes on unserialised rather than not at all.
    bool tryTake();
    void release();
    bool held() const { return held_; }

  private:
    std::string folder_ = ".";
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace pekemaru

#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace pekemaru {

// An exclusive lock on the working folder, held by one process at a time while it reads,
// places and rewrites a file the players of that folder share (RANK.DAT, FILENAME.DAT).
// Temporary files of a rewrite exist only while it is held, so whoever holds it may take
// the temporary file of any program that is not running for a leftover. The lock goes with
// the process: a program that ends in any way, even killed, holds it no more.
//
// The folder itself is locked (flock). Where a file system refuses that (ENOLCK where the
// lock service is missing for flock, EBADF where flock is carried by byte-range locks,
// which a folder opened for reading cannot take), a record lock on the lock file
// ".pekemaru-lock" in the folder, opened for writing, stands in for it: network file
// systems carry those. Only where both fail is there no lock at all.
class FolderLock {
  public:
    FolderLock() = default;
    // The lock of another folder than the working one.
    explicit FolderLock(std::string folder) : folder_(std::move(folder)) {}
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock when no other process holds it; false when one does. A folder that
    // cannot be locked at all (not readable, or a file system whose locks fail) counts as
    // taken, but not exclusively: the rewrite goes on unserialised rather than not at all.
    bool tryTake();
    // As tryTake, but waits up to `patience` for the holder to let go, and takes the lock
    // the moment it does. A wait that ran out goes on in the background: the next call
    // finds the lock taken as soon as it was free.
    bool take(std::chrono::milliseconds patience);
    void release();
    bool held() const { return held_; }
    // Whether the folder really is locked, so that no other program is rewriting now.
    bool exclusive() const { return exclusive_; }

    struct Waiter;

  private:
    enum class Attempt { Taken, Busy, Unlockable };
    Attempt attempt();

    std::string folder_ = ".";
    int fd_ = -1;              // the folder, or the lock file where the folder cannot be locked
    bool recordLock_ = false;  // fd_ is the lock file, locked by a record lock
    bool held_ = false;
    bool exclusive_ = false;
    std::shared_ptr<Waiter> waiter_;
};

}  // namespace pekemaru

#include "files/folder_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace pekemaru {

namespace {

constexpr const char* lockFileName = ".pekemaru-lock";

// A write lock on the whole of the lock file, owned by the open file (not the process), so
// that it goes only when that file is closed, as a flock does.
int recordLock(int fd, bool wait) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
}

// The lock file, never a link or anything but a plain file (a named pipe planted there
// does not block the open).
int openLockFile(const std::string& folder) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return -1;
    const int fd =
        ::openat(folderFd, lockFileName,
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    ::close(folderFd);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool busy(int error) {
    return error == EWOULDBLOCK || error == EAGAIN || error == EACCES || error == EINTR;
}

}  // namespace

// A blocking wait for the lock, in a thread of its own so that the program goes on seeing
// its events meanwhile. It locks its own duplicate of the descriptor, which shares the lock
// with the original; when the lock was given up before the wait ended, closing the
// duplicate lets go of the lock it then took.
struct FolderLock::Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool taken = false;
};

FolderLock::Attempt FolderLock::attempt() {
    if (!recordLock_) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Attempt::Taken;
        if (busy(errno)) return Attempt::Busy;
        // The folder cannot be locked here: the lock file stands in for it.
        const int lockFile = openLockFile(folder_);
        if (lockFile < 0) return Attempt::Unlockable;
        ::close(fd_);
        fd_ = lockFile;
        recordLock_ = true;
    }
    if (recordLock(fd_, false) == 0) return Attempt::Taken;
    return busy(errno) ? Attempt::Busy : Attempt::Unlockable;
}

bool FolderLock::tryTake() {
    return take(std::chrono::milliseconds(0));
}

bool FolderLock::take(std::chrono::milliseconds patience) {
    if (held_) return true;
    if (!waiter_) {
        if (fd_ < 0) fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        exclusive_ = false;
        const Attempt first = fd_ < 0 ? Attempt::Unlockable : attempt();
        if (first != Attempt::Busy) {
            exclusive_ = first == Attempt::Taken;
            held_ = true;
            return true;
        }
        if (patience.count() <= 0) return false;
        const int duplicate = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (duplicate < 0) return false;
        waiter_ = std::make_shared<Waiter>();
        // The waiting thread takes no signal: a signal for the program (a break, the end
        // of a session) reaches the thread that handles it.
        sigset_t all, before;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        bool started = true;
        try {
            std::thread([waiter = waiter_, duplicate, record = recordLock_] {
                int result = -1;
                do {
                    result = record ? recordLock(duplicate, true) : ::flock(duplicate, LOCK_EX);
                } while (result != 0 && errno == EINTR);
                ::close(duplicate);
                const std::lock_guard<std::mutex> guard(waiter->mutex);
                waiter->finished = true;
                waiter->taken = result == 0;
                waiter->done.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            started = false;  // no thread to be had: the caller tries again after its wait
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (!started) {
            ::close(duplicate);
            waiter_.reset();
            return false;
        }
    }
    std::unique_lock<std::mutex> guard(waiter_->mutex);
    if (!waiter_->done.wait_for(guard, patience, [this] { return waiter_->finished; }))
        return false;
    // A wait that failed otherwise than by another holder: no lock to be had.
    exclusive_ = waiter_->taken;
    held_ = true;
    guard.unlock();
    waiter_.reset();
    return true;
}

void FolderLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
    fd_ = -1;
    recordLock_ = false;
    held_ = false;
    exclusive_ = false;
    waiter_.reset();  // a wait still going on lets go of what it takes
}

}  // namespace pekemaru

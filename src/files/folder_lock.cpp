#include "files/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace pekemaru {

bool FolderLock::tryTake() {
    if (held_) return true;
    if (fd_ < 0) fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    exclusive_ = false;
    if (fd_ >= 0) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            exclusive_ = true;
        } else if (errno == EWOULDBLOCK || errno == EINTR) {
            return false;
        }
        // Any other failure (ENOLCK where the lock service is missing, EBADF where locks
        // are emulated by byte-range locks that a directory cannot take): no lock at all.
    }
    held_ = true;
    return true;
}

void FolderLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
    fd_ = -1;
    held_ = false;
    exclusive_ = false;
}

}  // namespace pekemaru

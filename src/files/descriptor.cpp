/*
 * Closes an owned descriptor at the end of its scope and pushes a whole buffer through write(2).
 */
#include "files/descriptor.h"

#include <unistd.h>

#include <cerrno>

namespace pekemaru {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;  // nothing taken, and no reason given
            return false;
        }
        // After a short write, say 3 of 10 bytes, the next turn offers the remaining 7.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace pekemaru

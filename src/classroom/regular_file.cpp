/*
 * Opens and reads files whose size and kind are not known beforehand, with a bound on the bytes
 * taken. A failed open passes as -1 into readOpenedFile, which answers nullopt, so readRegularFile
 * needs no check between the two.
 */
#include "classroom/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pekemaru::classroom {

int openRegularFile(const std::string& path, bool followLinks) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return -1;
    struct stat info {};
    // The test is made on the descriptor, so it concerns the very file that will be read, even if
    // the name is given to another meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::string> readOpenedFile(int fd, std::size_t limit) {
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) <= limit) {
        // The size is a hint: a file that grows while it is read is still cut at the limit.
        std::string read(static_cast<std::size_t>(info.st_size) + 1, '\0');
        std::size_t have = 0;
        for (;;) {
            // With limit 10 and a file of 4 bytes, the buffer of 5 leaves room for the read that
            // reports the end. If the file grows, the buffer goes 5, 10, 11, and an eleventh byte
            // ends the loop without a result.
            if (have == read.size()) {
                if (have > limit) break;
                read.resize(std::min(limit + 1, 2 * read.size()));
            }
            const ssize_t got = ::read(fd, read.data() + have, read.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            if (got == 0) {
                read.resize(have);
                bytes = std::move(read);
                break;
            }
            have += static_cast<std::size_t>(got);
        }
        if (bytes && bytes->size() > limit) bytes.reset();
    }
    ::close(fd);
    return bytes;
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           bool followLinks) {
    return readOpenedFile(openRegularFile(path, followLinks), limit);
}

}  // namespace pekemaru::classroom

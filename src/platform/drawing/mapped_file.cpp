/*
 * Maps a regular file into memory for reading and unmaps it when the object is destroyed.
 */
#include "platform/drawing/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pekemaru::platform {

std::unique_ptr<MappedFile> MappedFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    void* data = MAP_FAILED;
    std::size_t size = 0;
    // mmap refuses a length of zero, so empty files are turned away here. On any failure data
    // stays MAP_FAILED, and the descriptor is still closed before nullptr is returned.
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        size = static_cast<std::size_t>(status.st_size);
        data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    // The mapping stays valid without the descriptor.
    ::close(fd);
    if (data == MAP_FAILED) return nullptr;
    return std::unique_ptr<MappedFile>(new MappedFile(data, size));
}

MappedFile::~MappedFile() {
    munmap(data_, size_);
}

}  // namespace pekemaru::platform

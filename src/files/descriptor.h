#pragma once

#include <string_view>

// Plain file descriptors for the code that writes files outside the channels.
namespace pekemaru {

// A file descriptor that is closed unless it is handed on.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Writes every byte, going on after a write cut short or interrupted by a signal; false,
// with errno set, when a write fails.
bool writeAll(int fd, std::string_view bytes);

}  // namespace pekemaru

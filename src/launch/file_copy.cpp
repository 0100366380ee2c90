#include "launch/file_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

namespace pekemaru::launch {

namespace fs = std::filesystem;

namespace {

// Temporary copies are named ".pekemaru-copy.PID.N": hidden, and naming the process that
// makes them so that a later start can tell an abandoned one.
constexpr std::string_view copyPrefix = ".pekemaru-copy.";

std::string reasonOf(int error) {
    return std::strerror(error);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; gives errno's value when closing fails (a delayed write error), else 0.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// Copies every byte from `in` to `out`; 0, or the errno of the failing call.
int copyBytes(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += put;
        }
    }
}

// A new temporary file in `folder`, created exclusively; a name already taken (by any
// kind of entry, a symbolic link too) gives way to the next one.
int createTemporary(const fs::path& folder, fs::path& name) {
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        name = folder / (std::string(copyPrefix) + std::to_string(::getpid()) + "." +
                         std::to_string(attempt));
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the finished temporary file the name `target` unless that name is taken; 0, or
// the errno of the failure (EEXIST when taken).
int publish(const fs::path& temporary, const fs::path& target) {
    if (::link(temporary.c_str(), target.c_str()) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links: a rename that never replaces.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

CopyOutcome copyInto(const fs::path& source, const fs::path& folder) {
    const auto failed = [](int error) { return CopyOutcome{CopyOutcome::Failed, reasonOf(error)}; };
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return failed(errno);
    fs::path temporary;
    Descriptor out(createTemporary(folder, temporary));
    if (out.get() < 0) return failed(errno);
    int error = copyBytes(in.get(), out.get());
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
    if (const int closing = out.close(); error == 0) error = closing;
    if (error == 0) error = publish(temporary, folder / source.filename());
    ::unlink(temporary.c_str());
    if (error == EEXIST) return {CopyOutcome::AlreadyThere, {}};
    if (error != 0) return failed(error);
    syncFolder(folder);
    return {CopyOutcome::Copied, {}};
}

void removeAbandonedCopies(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(copyPrefix)) continue;
        int pid = 0;
        if (std::sscanf(name.c_str() + copyPrefix.size(), "%d.", &pid) != 1 || pid <= 0) continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

}  // namespace pekemaru::launch

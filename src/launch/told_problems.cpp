#include "launch/told_problems.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace pekemaru::launch {

namespace fs = std::filesystem;

namespace {

bool absoluteValue(const char* value) {
    return value != nullptr && value[0] == '/';
}

// The file's first bytes (all a remembered problem has); empty when it cannot be read.
std::string contentOf(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// Replaces `file` with `content`: a new temporary file beside it (never through a
// symbolic link), renamed over it once written.
void replaceWith(const fs::path& file, std::string_view content) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return;
    const fs::path temporary =
        file.parent_path() / ("." + file.filename().string() + "." + std::to_string(getpid()));
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const bool written =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
    }
}

}  // namespace

std::optional<fs::path> audioProblemFile(const char* xdgStateHome, const char* home) {
    if (absoluteValue(xdgStateHome)) return fs::path(xdgStateHome) / "pekemaru" / "audio-problem";
    if (absoluteValue(home)) return fs::path(home) / ".local/state/pekemaru/audio-problem";
    return std::nullopt;
}

bool tellOnce(const fs::path& file, std::string_view problem) {
    const std::string line = std::string(problem) + "\n";
    if (contentOf(file) == line) return false;
    replaceWith(file, line);
    return true;
}

}  // namespace pekemaru::launch

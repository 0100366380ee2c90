#include "files/rewrite_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/run_error.h"
#include "files/file_system_errors.h"
#include "files/name_resolution.h"

namespace pekemaru {

namespace {

constexpr std::string_view temporaryExtension = ".NEW";
constexpr std::string_view backupExtension = ".BAD";

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "<stem>.NEW" or "<stem>.<digits>.NEW", exactly as temporaryNameFor makes them.
bool isTemporaryOf(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(temporaryExtension)) return false;
    name.remove_prefix(stem.size());
    name.remove_suffix(temporaryExtension.size());
    return name.empty() || (name.front() == '.' && allDigits(name.substr(1)));
}

struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// A copy made by reading and writing, for file systems without hard links. The copy is
// complete or removed.
bool copyFile(const std::string& from, const std::string& to, int& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        error = errno;
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        error = errno;
        ::close(in);
        return false;
    }
    bool whole = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            whole = false;
            break;
        }
        for (ssize_t done = 0; done < got && whole;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put <= 0) whole = false;
            done += put;
        }
        if (!whole) break;
    }
    if (whole && ::fsync(out) != 0) whole = false;
    if (!whole) error = errno != 0 ? errno : EIO;
    ::close(out);
    ::close(in);
    if (!whole) ::unlink(to.c_str());
    return whole;
}

}  // namespace

std::string temporaryNameFor(std::string_view stem) {
    return std::string(stem) + "." + std::to_string(::getpid()) + std::string(temporaryExtension);
}

void removeTemporaryLeftovers(std::string_view stem) {
    const std::unique_ptr<DIR, CloseDirectory> directory(::opendir("."));
    if (!directory) return;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (isTemporaryOf(entry->d_name, stem)) ::unlink(entry->d_name);
    }
}

std::string keepDamagedCopy(std::string_view name, std::string_view stem) {
    const ResolvedName damaged = resolveName(name);
    for (int n = 1;; ++n) {
        const std::string backup =
            std::string(stem) + "-" + std::to_string(n) + std::string(backupExtension);
        // A case variant counts as taken: a later open of the name would be ambiguous.
        if (resolveName(backup).exists) continue;
        if (::link(damaged.path.c_str(), backup.c_str()) == 0) return backup;
        int error = errno;
        if (error == EEXIST) continue;
        if (error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == EMLINK) {
            if (copyFile(damaged.path, backup, error)) return backup;
            if (error == EEXIST) continue;
        }
        raise(fileSystemError(error, true));
    }
}

FileIdentity identifyFile(std::string_view name) {
    const ResolvedName file = resolveName(name);
    struct stat info {};
    if (!file.exists || ::stat(file.path.c_str(), &info) != 0) return {};
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace pekemaru

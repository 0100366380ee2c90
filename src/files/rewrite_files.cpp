/*
 * Supports replacing a file through a temporary one and setting aside what cannot be used. The
 * directory itself is the state that programs share: a temporary file's name carries the process
 * that made it, and the scans parse that mark back and ask whether the process still runs, to
 * delete leftovers or to wait for another program. Damaged files and folders in the way get
 * numbered backup names, taken with calls that refuse an existing name. The scans read the current
 * directory and compare bare entry names, so a stem with a directory part would match nothing
 * there.
 */
#include "files/rewrite_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/run_error.h"
#include "files/descriptor.h"
#include "files/file_system_errors.h"
#include "files/file_table.h"
#include "files/name_resolution.h"
#include "files/process_mark.h"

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

// Expects text that allDigits has accepted; any other character would be added in as if it were a
// digit.
std::uint64_t numberOf(std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        if (value > UINT64_MAX / 10) return UINT64_MAX;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Empty fields are kept, so "7..x" gives three and an empty text gives one. The views point into
// the caller's text and must not outlive it.
std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t dot = text.find('.', at);
        // Without a further dot the count is huge, and substr cuts it to the rest of the text.
        fields.push_back(text.substr(at, dot - at));
        if (dot == std::string_view::npos) return fields;
        at = dot + 1;
    }
}

// What a directory entry's name says about it as a temporary file of the stem: not one
// at all, one of an earlier version (no mark), or one that names its program.
struct TemporaryName {
    bool temporary = false;
    std::optional<ProcessMark> mark;
};

// For the stem SAVE, "SAVE.NEW" and "SAVE.3.NEW" are temporary without a mark,
// "SAVE.120.4500.1a2b3c4d.2.NEW" gives process 120 started at 4500, and "SAVE2.NEW" is refused
// because "2" does not begin with a dot. The stem is cut off before the split, so it may hold dots
// itself.
TemporaryName parseTemporary(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(temporaryExtension)) return {};
    name.remove_prefix(stem.size());
    name.remove_suffix(temporaryExtension.size());
    if (name.empty()) return {true, std::nullopt};
    if (name.front() != '.') return {};
    const std::vector<std::string_view> fields = fieldsOf(name.substr(1));
    if (fields.size() == 1 && allDigits(fields[0])) return {true, std::nullopt};
    if (fields.size() != 4 || !allDigits(fields[0]) || !allDigits(fields[1]) ||
        !allDigits(fields[3]) || fields[2].empty()) {
        return {};
    }
    return {true, ProcessMark{numberOf(fields[0]), numberOf(fields[1]), std::string(fields[2])}};
}

// Lets unique_ptr close the directory on each way out of a scan; it is not called for a null
// pointer.
struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// A copy made by reading and writing, for a file behind a symbolic link and for file
// systems without hard links. The copy is new (never a file or link already there) and
// complete, or removed.
bool copyFile(const std::string& from, const std::string& to, int& error) {
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO.
    const Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat source {};
    if (in.get() < 0 || ::fstat(in.get(), &source) != 0) {
        error = errno;
        return false;
    }
    // The copy is readable by no one who could not read the file.
    const Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                source.st_mode & 0666));
    // O_EXCL reports a name already taken as EEXIST, which keepDamagedCopy answers by trying the
    // next number.
    if (out.get() < 0) {
        error = errno;
        return false;
    }
    // Cleared so that a failure that sets no errno is reported as EIO below, not as some older
    // error.
    errno = 0;
    bool whole = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 ||
            !writeAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
            whole = false;
            break;
        }
    }
    // Write errors the system has held back can surface here, so the copy counts as whole only
    // after this succeeds.
    if (whole && ::fsync(out.get()) != 0) whole = false;
    if (!whole) {
        // Read before the unlink, which may change errno.
        error = errno != 0 ? errno : EIO;
        ::unlink(to.c_str());
    }
    return whole;
}

// Whether two open files hold the same bytes.
bool sameBytes(int left, int right) {
    struct stat a {
    }, b{};
    if (::fstat(left, &a) != 0 || ::fstat(right, &b) != 0) return false;
    // A backup made as a hard link is the same inode, so it is recognized without reading.
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
    if (a.st_size != b.st_size) return false;
    char l[16384], r[16384];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(left, l, sizeof l, at);
        // pread leaves the file offsets alone, so one open file can be compared with several
        // backups in turn, each time from the start. A shorter read on the right counts as a
        // difference.
        if (got < 0 || ::pread(right, r, static_cast<std::size_t>(got), at) != got) return false;
        if (got == 0) return true;
        if (std::string_view(l, static_cast<std::size_t>(got)) !=
            std::string_view(r, static_cast<std::size_t>(got))) {
            return false;
        }
        at += got;
    }
}

// For the stem SAVE, "SAVE-12.BAD" is a backup; "SAVE-.BAD" and "SAVE.BAD" are not, as a hyphen
// and at least one digit are needed.
bool isBackupOf(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(backupExtension)) return false;
    name.remove_prefix(stem.size());
    name.remove_suffix(backupExtension.size());
    return name.size() > 1 && name.front() == '-' && allDigits(name.substr(1));
}

// The backup of the stem, a plain file (never one behind a link), that holds the bytes
// of the open file `damaged`.
std::optional<std::string> existingCopyOf(int damaged, std::string_view stem) {
    const std::unique_ptr<DIR, CloseDirectory> directory(::opendir("."));
    if (!directory) return std::nullopt;
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!isBackupOf(entry->d_name, stem)) continue;
        const Descriptor copy(
            ::open(entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        // The check is on the opened file, not its name, so what is checked is what gets compared.
        // A symbolic link has already failed to open because of O_NOFOLLOW.
        if (copy.get() < 0 || ::fstat(copy.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (sameBytes(damaged, copy.get())) return std::string(entry->d_name);
    }
    return std::nullopt;
}

}  // namespace

// Process 120 started at 4500 in boot 1a2b3c4d gets "SAVE.120.4500.1a2b3c4d.2.NEW" for attempt 2.
// parseTemporary reads this layout back, so the two must change together.
std::string temporaryNameFor(std::string_view stem, int attempt) {
    const ProcessMark& self = thisProcess();
    return std::string(stem) + "." + std::to_string(self.pid) + "." + std::to_string(self.start) +
           "." + self.boot + "." + std::to_string(attempt) + std::string(temporaryExtension);
}

std::string createTemporaryFile(FileTable& files, std::string_view stem, int channel) {
    for (int attempt = 1;; ++attempt) {
        std::string name = temporaryNameFor(stem, attempt);
        try {
            files.createNew(name, channel);
            return name;
        } catch (const RunError& error) {
            // Only a taken name leads to another attempt; any other error, or a taken name on the
            // last attempt, goes to the caller.
            if (error.number != errc::fileExists || attempt == temporaryNameAttempts) throw;
        }
    }
}

void removeTemporaryLeftovers(std::string_view stem, bool exclusive) {
    const std::unique_ptr<DIR, CloseDirectory> directory(::opendir("."));
    if (!directory) return;
    while (const dirent* entry = ::readdir(directory.get())) {
        const TemporaryName name = parseTemporary(entry->d_name, stem);
        if (!name.temporary) continue;
        const ProcessState state = name.mark ? stateOf(*name.mark) : ProcessState::Unknown;
        // The two modes differ for files whose maker is unknown or unmarked: an exclusive caller
        // removes them, any other leaves them. A file whose process is known to run stays in both.
        const bool ended = exclusive ? state != ProcessState::Running : state == ProcessState::Gone;
        if (ended) ::unlink(entry->d_name);
    }
}

namespace {

// Whether another program than this one has a temporary file of the stem and is not known
// to have ended.
bool othersRewriting(std::string_view stem) {
    const std::unique_ptr<DIR, CloseDirectory> directory(::opendir("."));
    if (!directory) return false;
    while (const dirent* entry = ::readdir(directory.get())) {
        const TemporaryName name = parseTemporary(entry->d_name, stem);
        // This process's own temporary file must not count, or it would wait for itself.
        if (!name.temporary || (name.mark && *name.mark == thisProcess())) continue;
        // An unmarked name or an unknown process counts as still rewriting, so such a leftover
        // holds awaitOtherRewrites to its full limit.
        if (!name.mark || stateOf(*name.mark) != ProcessState::Gone) return true;
    }
    return false;
}

}  // namespace

void awaitOtherRewrites(std::string_view stem) {
    // A rewrite makes its temporary file right after its reading: within this, a program
    // that read the file before this one's rewrite is seen rewriting.
    constexpr auto settle = std::chrono::milliseconds(100);
    constexpr auto look = std::chrono::milliseconds(5);
    constexpr int looks = 200;
    std::this_thread::sleep_for(settle);
    // At most 200 pauses of 5 ms, about one second after the settling time. The function then
    // returns even if others are still rewriting, and the caller is not told.
    for (int n = 0; n < looks && othersRewriting(stem); ++n)
        std::this_thread::sleep_for(look);
}

std::string keepDamagedCopy(std::string_view name, std::string_view stem) {
    const ResolvedName damaged = resolveName(name);
    const Descriptor bytes(::open(damaged.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (bytes.get() < 0) raise(fileSystemError(errno, false));
    // Reusing a backup with the same bytes keeps repeated calls on one damaged file from piling up
    // copies.
    if (std::optional<std::string> kept = existingCopyOf(bytes.get(), stem)) return *kept;
    struct stat entry {};
    // lstat sees a symbolic link as itself, so a link is not plain and gets its contents copied;
    // link() would only give the link a second name.
    const bool plainFile = ::lstat(damaged.path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
    for (int n = 1;; ++n) {
        const std::string backup =
            std::string(stem) + "-" + std::to_string(n) + std::string(backupExtension);
        // A case variant counts as taken: a later open of the name would be ambiguous.
        if (resolveName(backup).exists) continue;
        // This starting value sends a file that is not plain straight to the copying branch.
        int error = EXDEV;
        if (plainFile) {
            // The backup shares the inode with the damaged file, which keeps its name too. The old
            // bytes survive only if the file is later replaced, not written in place.
            if (::link(damaged.path.c_str(), backup.c_str()) == 0) return backup;
            error = errno;
            if (error == EEXIST) continue;
        }
        // These errors mean a hard link cannot be made here though a copy still may; others are
        // raised. copyFile then puts its own error in the same variable.
        if (error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == EMLINK) {
            if (copyFile(damaged.path, backup, error)) return backup;
            if (error == EEXIST) continue;
        }
        raise(fileSystemError(error, true));
    }
}

bool standsForNoFile(std::string_view name) {
    const ResolvedName file = resolveName(name);
    struct stat info {};
    if (!file.exists || ::lstat(file.path.c_str(), &info) != 0) return false;
    // For a link, info now describes the target: a link to a folder gives true, a dangling link
    // false.
    if (S_ISLNK(info.st_mode) && ::stat(file.path.c_str(), &info) != 0) return false;
    return !S_ISREG(info.st_mode);
}

std::string moveFolderAside(std::string_view name, std::string_view stem) {
    const ResolvedName folder = resolveName(name);
    struct stat info {};
    // An empty result means nothing was moved. A link to a folder is left alone too, since lstat
    // does not follow it.
    if (!folder.exists || ::lstat(folder.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    for (int n = 1;; ++n) {
        const std::string backup =
            std::string(stem) + "-" + std::to_string(n) + std::string(backupExtension);
        if (resolveName(backup).exists) continue;
        // Never over a name that turned up meanwhile (an empty folder would be replaced).
        if (::renameat2(AT_FDCWD, folder.path.c_str(), AT_FDCWD, backup.c_str(),
                        RENAME_NOREPLACE) == 0) {
            return backup;
        }
        if (errno != EEXIST) raise(fileSystemError(errno, true));
    }
}

FileIdentity identifyFile(std::string_view name) {
    const ResolvedName file = resolveName(name);
    struct stat info {};
    // stat follows links, so a link and its target give the same identity. The device is needed as
    // well because inode numbers repeat between file systems.
    if (!file.exists || ::stat(file.path.c_str(), &info) != 0) return {};
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace pekemaru

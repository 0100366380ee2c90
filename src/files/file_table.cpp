#include "files/file_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "base/run_error.h"
#include "files/descriptor.h"
#include "files/file_system_errors.h"
#include "files/name_resolution.h"

namespace pekemaru {

namespace {

constexpr char endOfFileMarker = 0x1A;

void requireNameLength(std::string_view name) {
    if (name.size() > FileTable::maxNameLength) raise(errc::badFileName);
}

// Whether the text between the parentheses of an option reads as a number from 0 to 2048.
bool isValidOption(std::string_view option) {
    if (option.empty()) return false;
    int value = 0;
    for (char c : option) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > 2048) return false;  // leading zeros alone never pass the limit
    }
    return true;
}

// Checks the syntax of a name to open: no wildcards, not empty, and no option part
// "(n)", which sequential modes do not take. Raises 55, 5 or 51.
void checkNameSyntax(std::string_view name) {
    if (name.empty() || name.find_first_of("?*") != std::string_view::npos) {
        raise(errc::badFileName);
    }
    std::size_t open = name.find('(');
    if (open == std::string_view::npos) return;
    std::size_t close = name.find(')', open + 1);
    if (close == std::string_view::npos) raise(errc::illegalArgument);
    if (!isValidOption(name.substr(open + 1, close - open - 1))) raise(errc::illegalArgument);
    raise(errc::badFileMode);
}

// The share mode a mode takes, with 0 replaced by its default. Raises 51 for a
// combination that the mode refuses and for modes other than the sequential three.
ShareMode effectiveShare(FileMode mode, ShareMode share) {
    int number = static_cast<int>(share);
    if (number < 0 || number > 4) raise(errc::badFileMode);
    switch (mode) {
        case FileMode::Input:
            if (share == ShareMode::DenyRead) raise(errc::badFileMode);
            return share == ShareMode::Default ? ShareMode::DenyNone : share;
        case FileMode::Output:
        case FileMode::Append:
            if (share == ShareMode::DenyRead || share == ShareMode::DenyNone) {
                raise(errc::badFileMode);
            }
            return share == ShareMode::Default ? ShareMode::DenyWrite : share;
    }
    raise(errc::badFileMode);
}

// Share modes are advisory locks on the open file: denying others the writing takes a
// shared lock for a reader and an exclusive one for a writer; Exclusive takes an
// exclusive lock; DenyNone takes none. A conflicting lock refuses the open with 75.
void lockForShare(int fd, FileMode mode, ShareMode share) {
    if (share == ShareMode::DenyNone) return;
    bool exclusive = share == ShareMode::Exclusive || mode != FileMode::Input;
    int operation = exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(fd, operation | LOCK_NB) == 0) return;
    // A file system whose locks fail for every file (a network mount without its lock
    // service, or one whose flock is carried by byte-range locks that refuse some opens
    // with EBADF, although the descriptor was just opened) shares the file unguarded
    // rather than not at all.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EBADF) return;
    raise(fileSystemError(errno, false));
}

// Opens `path` with `flags` and makes sure it is a plain file: a directory or a device is
// refused with 75. The open waits for nothing, so a named pipe cannot block it; on a plain
// file the non-blocking flag has no effect and stays.
Descriptor openPlainFile(const std::string& path, int flags, bool creating, struct stat& info,
                         mode_t permissions = 0666) {
    Descriptor fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, permissions));
    if (fd.get() < 0) raise(fileSystemError(errno, creating));
    if (::fstat(fd.get(), &info) != 0) raise(fileSystemError(errno, false));
    if (!S_ISREG(info.st_mode)) raise(errc::accessDenied);
    return Descriptor(fd.release());
}

// The length of an append file without one trailing 0x1A, which the next write replaces.
std::uint64_t lengthBeforeMarker(int fd, std::uint64_t length) {
    if (length == 0) return 0;
    char last = 0;
    ssize_t got = ::pread(fd, &last, 1, static_cast<off_t>(length - 1));
    if (got < 0) raise(errc::deviceFailure);
    return (got == 1 && last == endOfFileMarker) ? length - 1 : length;
}

void flushToDisk(const std::string& path, bool directory) {
    Descriptor fd(
        ::open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (directory) return;
        raise(fileSystemError(errno, false));
    }
    // A directory that cannot be flushed is left as it is: the rename has been made.
    if (::fsync(fd.get()) != 0 && !directory) raise(errc::writeFailed);
}

}  // namespace

FileTable::~FileTable() {
    closeAll();
}

std::optional<FileChannel>& FileTable::entry(int number) {
    requireRange(number, firstChannel, lastChannel, errc::badChannelNumber);
    return channels_[static_cast<std::size_t>(number)];
}

FileChannel& FileTable::channel(int number) {
    std::optional<FileChannel>& slot = entry(number);
    if (!slot) raise(errc::channelNotOpen);
    return *slot;
}

void FileTable::open(std::string_view name, FileMode mode, ShareMode share, int number) {
    lastFailedOpen_.reset();
    try {
        openChannel(name, mode, share, number, false);
    } catch (const RunError& error) {
        lastFailedOpen_ = FailedOpen{std::string(name), error.number};
        throw;
    }
}

void FileTable::createNew(std::string_view name, int number) {
    lastFailedOpen_.reset();
    try {
        openChannel(name, FileMode::Append, ShareMode::DenyWrite, number, true);
    } catch (const RunError& error) {
        lastFailedOpen_ = FailedOpen{std::string(name), error.number};
        throw;
    }
}

void FileTable::openChannel(std::string_view name, FileMode mode, ShareMode share, int number,
                            bool createNew) {
    requireNameLength(name);
    std::optional<FileChannel>& slot = entry(number);
    if (slot) raise(errc::alreadyOpen);
    share = effectiveShare(mode, share);
    checkNameSyntax(name);

    try {
        ResolvedName file = resolveName(name);
        FileChannel opened;
        opened.number = number;
        opened.mode = mode;
        opened.share = share;
        opened.path = absolutePath(file.path);

        struct stat info {};
        int flags = 0;
        switch (mode) {
            case FileMode::Input:
                if (!file.exists) raise(errc::fileNotFound);
                flags = O_RDONLY;
                break;
            case FileMode::Output:
                if (file.exists) raise(errc::fileExists);
                flags = O_WRONLY | O_CREAT | O_EXCL;
                break;
            case FileMode::Append:
                flags = O_RDWR | O_CREAT;
                break;
        }
        if (createNew && file.exists) raise(errc::fileExists);
        if (createNew) flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        Descriptor fd =
            openPlainFile(file.path, flags, mode != FileMode::Input, info, createNew ? 0644 : 0666);
        // A file this open made is not left behind when the open fails after all.
        try {
            lockForShare(fd.get(), mode, share);
        } catch (const RunError&) {
            if (createNew) ::unlink(file.path.c_str());
            throw;
        }
        opened.device = static_cast<std::uint64_t>(info.st_dev);
        opened.inode = static_cast<std::uint64_t>(info.st_ino);
        opened.size = static_cast<std::uint64_t>(info.st_size);
        if (mode == FileMode::Append) {
            opened.size = lengthBeforeMarker(fd.get(), opened.size);
            opened.position = opened.size;
            if (::lseek(fd.get(), static_cast<off_t>(opened.position), SEEK_SET) < 0) {
                raise(errc::deviceFailure);
            }
        }
        opened.descriptor = fd.release();
        slot.emplace(std::move(opened));
    } catch (const std::bad_alloc&) {
        raise(errc::outOfMemory);
    }
}

void FileTable::closeChannel(std::optional<FileChannel>& slot) {
    if (!slot) return;
    if (slot->mode != FileMode::Input) {
        // The end-of-file marker goes right after the last byte written; its result is
        // not tested, since the channel closes either way.
        [[maybe_unused]] ssize_t written = ::write(slot->descriptor, &endOfFileMarker, 1);
    }
    ::close(slot->descriptor);
    slot.reset();
}

void FileTable::close(std::span<const int> numbers) {
    if (numbers.empty()) {
        for (std::optional<FileChannel>& slot : channels_)
            closeChannel(slot);
        return;
    }
    for (int number : numbers)
        closeChannel(entry(number));
}

std::int16_t FileTable::atEnd(int number) {
    FileChannel& file = channel(number);
    if (file.mode != FileMode::Input) raise(errc::badFileMode);
    return file.position + 1 >= file.size ? truthTrue : truthFalse;
}

// Raises 52 when the file of `path` is open on some channel: the same name ignoring case,
// or the same file under another name.
void FileTable::requireNotOpen(const std::string& path) {
    std::string absolute = absolutePath(path);
    struct stat info {};
    bool identified = ::stat(path.c_str(), &info) == 0;
    for (const std::optional<FileChannel>& slot : channels_) {
        if (!slot) continue;
        bool sameFile = identified && slot->device == static_cast<std::uint64_t>(info.st_dev) &&
                        slot->inode == static_cast<std::uint64_t>(info.st_ino);
        if (sameFile || equalIgnoringCase(slot->path, absolute)) raise(errc::alreadyOpen);
    }
}

void FileTable::deleteFile(std::string_view name) {
    requireNameLength(name);
    try {
        ResolvedName file = resolveName(name);
        if (!file.exists) raise(errc::fileNotFound);
        requireNotOpen(file.path);
        if (::unlink(file.path.c_str()) != 0) raise(errc::accessDenied);
    } catch (const std::bad_alloc&) {
        raise(errc::outOfMemory);
    }
}

void FileTable::replaceFile(std::string_view from, std::string_view to) {
    requireNameLength(from);
    requireNameLength(to);
    if (to.empty()) raise(errc::badFileName);
    try {
        ResolvedName source = resolveName(from);
        if (!source.exists) raise(errc::fileNotFound);
        ResolvedName target = resolveName(to);
        requireNotOpen(source.path);
        if (target.exists) requireNotOpen(target.path);

        flushToDisk(source.path, false);
        if (::rename(source.path.c_str(), target.path.c_str()) != 0) {
            raise(fileSystemError(errno, true));
        }
        flushToDisk(directoryOf(target.path), true);
    } catch (const std::bad_alloc&) {
        raise(errc::outOfMemory);
    }
}

}  // namespace pekemaru

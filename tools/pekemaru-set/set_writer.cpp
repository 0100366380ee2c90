#include "set_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/name_resolution.h"

namespace pekemaru::set_tool {

namespace {

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

// The name to write to: an existing case variant is replaced rather than joined.
std::string resolvedTarget(const std::string& name) {
    try {
        return resolveName(name).path;
    } catch (...) {
        return name;
    }
}

}  // namespace

bool existsAsGameFinds(std::string_view name) {
    try {
        return resolveName(name).exists;
    } catch (...) {
        return true;  // several case variants: certainly there
    }
}

FileGroupWriter::FileGroupWriter(std::string folder, std::vector<File> files)
    : folder_(std::move(folder)), files_(std::move(files)) {}

FileGroupWriter::~FileGroupWriter() {
    removeTemporary();
}

void FileGroupWriter::removeTemporary() {
    if (temporary_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(temporary_, ignored);
    temporary_.clear();
}

void FileGroupWriter::fail(const std::string& name) {
    error_ = name + ": " + std::strerror(errno);
}

bool FileGroupWriter::prepare() {
    std::string pattern = folder_ + "/.pekemaru-set-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        fail(folder_);
        return false;
    }
    temporary_ = pattern;
    for (const File& file : files_) {
        const std::string path = temporary_ + "/" + file.name;
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (descriptor < 0) {
            fail(path);
            return false;
        }
        const bool written = writeAll(descriptor, file.bytes) && ::fsync(descriptor) == 0;
        if (!written) fail(path);
        if (::close(descriptor) != 0 && written) {
            fail(path);
            return false;
        }
        if (!written) return false;
    }
    return true;
}

bool FileGroupWriter::commit() {
    const std::size_t count = files_.size();
    std::vector<std::string> targets(count), backups(count);
    for (std::size_t i = 0; i < count; ++i) {
        targets[i] = resolvedTarget(folder_ + "/" + files_[i].name);
    }
    // Puts back the old contents of the first `done` targets and drops the other backups.
    auto restore = [&](std::size_t done) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i < done) {
                if (!backups[i].empty()) {
                    ::rename(backups[i].c_str(), targets[i].c_str());
                } else {
                    ::unlink(targets[i].c_str());
                }
            } else if (!backups[i].empty()) {
                ::unlink(backups[i].c_str());
            }
        }
    };
    // The old contents stay under a second name until every new file is in place.
    for (std::size_t i = 0; i < count; ++i) {
        if (::access(targets[i].c_str(), F_OK) != 0) continue;
        const std::string backup = temporary_ + "/" + std::to_string(i) + ".old";
        if (::link(targets[i].c_str(), backup.c_str()) != 0) {
            fail(targets[i]);
            restore(0);
            return false;
        }
        backups[i] = backup;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string from = temporary_ + "/" + files_[i].name;
        if (::rename(from.c_str(), targets[i].c_str()) != 0) {
            fail(targets[i]);
            restore(i);
            return false;
        }
    }
    restore(0);  // only drops the backups
    syncFolder(folder_);
    return true;
}

}  // namespace pekemaru::set_tool

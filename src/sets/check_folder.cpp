/*
 * Makes a temporary folder that lives as long as its CheckFolder object, and clears away those
 * whose process has ended. The constructor sweeps first and then creates its own folder, with the
 * process mark written into the name. The sweep parses that mark back out of each name, so the
 * pattern built in the constructor and the parser must change together.
 */
#include "sets/check_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "files/process_mark.h"

namespace pekemaru::sets {

namespace {

constexpr std::string_view prefix = "pekemaru-set-";

// Accepts the text only when all of it is one unsigned decimal number: "12x", "-1", an empty field
// and a value beyond 64 bits give nothing.
std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The process a check folder's name records: "<pid>-<start>-<boot>-XXXXXX" after the prefix.
std::optional<ProcessMark> markOf(std::string_view name) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    std::vector<std::string_view> fields;
    for (std::size_t dash; (dash = name.find('-')) != std::string_view::npos;) {
        fields.push_back(name.substr(0, dash));
        name.remove_prefix(dash + 1);
    }
    fields.push_back(name);
    // "pekemaru-set-812-3456-b1-a9ZkQ2" splits into 812, 3456, b1 and a9ZkQ2. A dash inside the
    // boot field would make five fields, and the folder would never be swept.
    if (fields.size() != 4 || fields[2].empty() || fields[3].size() != 6) return std::nullopt;
    const auto pid = number(fields[0]);
    const auto start = number(fields[1]);
    if (!pid || !start) return std::nullopt;
    return ProcessMark{*pid, *start, std::string(fields[2])};
}

std::string temporaryFolder() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : path.string();
}

struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

void sweepCheckFolders(const std::string& temporary) {
    // Names are collected first and removed after the directory is closed, so that the listing
    // does not change while it is read.
    std::vector<std::string> ended;
    {
        const std::unique_ptr<DIR, CloseDirectory> directory(::opendir(temporary.c_str()));
        if (!directory) return;
        while (const dirent* entry = ::readdir(directory.get())) {
            const auto mark = markOf(entry->d_name);
            if (mark && stateOf(*mark) == ProcessState::Gone) ended.push_back(entry->d_name);
        }
    }
    for (const std::string& name : ended) {
        const std::string path = temporary + "/" + name;
        // Only one's own, which nobody else may have changed: TMPDIR is shared.
        struct stat info {};
        // lstat does not follow a symbolic link, so a link bearing a matching name fails the
        // directory test and its target is left alone.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

CheckFolder::CheckFolder() {
    const std::string temporary = temporaryFolder();
    sweepCheckFolders(temporary);
    const ProcessMark& self = thisProcess();
    std::string pattern = temporary + "/" + std::string(prefix) + std::to_string(self.pid) + "-" +
                          std::to_string(self.start) + "-" + self.boot + "-XXXXXX";
    // mkdtemp replaces the six X characters in place, so afterwards the pattern is the real path;
    // the folder is open to its owner only.
    if (::mkdtemp(pattern.data())) {
        path_ = pattern;
    } else {
        problem_ = std::strerror(errno);
    }
}

// An empty path means the folder was not made. Errors are ignored, since a destructor must not
// throw; a later sweep can take what remains.
CheckFolder::~CheckFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pekemaru::sets

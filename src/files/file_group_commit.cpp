#include "files/file_group_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files/descriptor.h"
#include "files/name_resolution.h"
#include "files/process_mark.h"

namespace pekemaru {

namespace {

constexpr std::string_view workPrefix = ".pekemaru-set-";
// Inside the work folder: the new files, the old files' second names, and the intent,
// which is renamed to "undo" when a failing commit puts the old files back.
constexpr const char* preparedSub = "/new";
constexpr const char* oldSub = "/old";
constexpr const char* intentName = "/intent";
constexpr const char* undoName = "/undo";
// The program that made the work folder: "<pid> <start time> <boot>" (see ProcessMark).
constexpr const char* ownerName = "/owner";
constexpr std::string_view intentHeading = "pekemaru file group commit 1";
constexpr std::string_view intentEnd = "end";

// One rename of a commit: the prepared file's name and the name it takes in the folder,
// and whether a file held that name before (its second name is "old/<index>").
struct Rename {
    std::string prepared;
    std::string target;
    bool hadOld = false;
};

void syncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// A new file holding `bytes`, flushed to the disk; never an existing file or a link.
bool writeNewFile(const std::string& path, std::string_view bytes) {
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return false;
    bool written = writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    int error = errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        error = errno;
    }
    errno = error;
    return written;
}

bool readWhole(const std::string& path, std::string& bytes) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(descriptor);
    return got == 0;
}

bool present(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The intent: its heading, the number of renames, each rename's three fields, and an end
// mark, every field ended by a NUL (names may hold any other byte).
std::string intentText(const std::vector<Rename>& renames) {
    std::string text;
    auto field = [&](std::string_view value) {
        text += value;
        text += '\0';
    };
    field(intentHeading);
    field(std::to_string(renames.size()));
    for (const Rename& rename : renames) {
        field(rename.prepared);
        field(rename.target);
        field(rename.hadOld ? "1" : "0");
    }
    field(intentEnd);
    return text;
}

// A name inside the folder, as a commit writes it: one component, nothing hidden behind.
bool plainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool parseIntent(std::string_view text, std::vector<Rename>& renames) {
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) return false;
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (fields.size() < 3 || fields.front() != intentHeading || fields.back() != intentEnd)
        return false;
    const std::string_view count = fields[1];
    if (count.empty() || count.size() > 3 || count.find_first_not_of("0123456789") != count.npos)
        return false;
    const std::size_t n = std::stoul(std::string(count));
    if (fields.size() != 3 + 3 * n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        Rename rename{std::string(fields[2 + 3 * i]), std::string(fields[3 + 3 * i]),
                      fields[4 + 3 * i] == "1"};
        if (!plainName(rename.prepared) || !plainName(rename.target)) return false;
        renames.push_back(std::move(rename));
    }
    return true;
}

// Every rename not yet made is made: a prepared file still in the work folder has not
// taken its place. Stops at the first failure.
bool rollForward(const std::string& folder, const std::string& work,
                 const std::vector<Rename>& renames) {
    for (const Rename& rename : renames) {
        const std::string from = work + preparedSub + "/" + rename.prepared;
        if (!present(from)) continue;
        const std::string to = folder + "/" + rename.target;
        if (::rename(from.c_str(), to.c_str()) != 0) return false;
    }
    syncFolder(folder);
    return true;
}

// Every rename made is undone: a file that took its place gets the old file back, or goes
// when there was none. A second run does nothing more.
bool rollBack(const std::string& folder, const std::string& work,
              const std::vector<Rename>& renames) {
    bool whole = true;
    for (std::size_t i = 0; i < renames.size(); ++i) {
        const Rename& rename = renames[i];
        if (present(work + preparedSub + "/" + rename.prepared)) continue;  // not made
        const std::string target = folder + "/" + rename.target;
        if (rename.hadOld) {
            const std::string old = work + oldSub + "/" + std::to_string(i);
            if (present(old) && ::rename(old.c_str(), target.c_str()) != 0) whole = false;
        } else if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
            whole = false;
        }
    }
    syncFolder(folder);
    return whole;
}

// Whether a work folder or a file in it is the running user's own and nobody else may
// change it: only then may its names be followed. Another user's, planted in a shared
// folder, could name any file of the folder.
bool ownedAlone(const std::string& path, bool folder) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

enum class Finish { Done, Unfinished, NotOurs };

// Whether an intent may be in a work folder: one is there, or the folder cannot be looked into.
bool mayHoldIntent(const std::string& work) {
    for (const char* name : {intentName, undoName}) {
        struct stat info {};
        if (::lstat((work + name).c_str(), &info) == 0 || errno != ENOENT) return true;
    }
    return false;
}

// Finishes the commit of one work folder when an intent is in it; Done when nothing of it
// is left to do, so that the work folder may go.
Finish finishWorkFolder(const std::string& folder, const std::string& work) {
    std::string text;
    std::vector<Rename> renames;
    // Who cannot change both folders leaves the commit for one who can.
    if (::access(work.c_str(), R_OK | W_OK | X_OK) != 0 ||
        ::access(folder.c_str(), W_OK | X_OK) != 0) {
        return Finish::Unfinished;
    }
    const bool undo = present(work + undoName);
    const std::string intent = work + (undo ? undoName : intentName);
    if (!present(intent)) return Finish::Done;  // interrupted before the first rename
    for (const char* sub : {preparedSub, oldSub}) {
        if (present(work + sub) && !ownedAlone(work + sub, true)) return Finish::NotOurs;
    }
    if (!ownedAlone(intent, false)) return Finish::NotOurs;
    if (!readWhole(intent, text)) return Finish::Unfinished;
    // An intent is renamed into place whole: one that does not parse is not one of ours.
    if (!parseIntent(text, renames)) return Finish::Done;
    if (!undo && rollForward(folder, work, renames)) return Finish::Done;
    // What cannot be made new is made old again.
    if (!undo && ::rename(intent.c_str(), (work + undoName).c_str()) != 0)
        return Finish::Unfinished;
    return rollBack(folder, work, renames) ? Finish::Done : Finish::Unfinished;
}

// Whether the program that made `work` is known to have ended; a work folder without a
// readable owner is of a program that cannot be told.
bool ownerHasEnded(const std::string& work) {
    const int descriptor = ::open((work + ownerName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    char text[128] = {};
    const ssize_t got = ::read(descriptor, text, sizeof text - 1);
    ::close(descriptor);
    if (got <= 0) return false;
    unsigned long long pid = 0;
    unsigned long long start = 0;
    char boot[17] = {};
    if (std::sscanf(text, "%llu %llu %16s", &pid, &start, boot) != 3) return false;
    return stateOf(ProcessMark{pid, start, boot}) == ProcessState::Gone;
}

struct CloseDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

bool isCommitWorkFolder(std::string_view name) {
    if (!name.starts_with(workPrefix) || name.size() != workPrefix.size() + 6) return false;
    for (char c : name.substr(workPrefix.size())) {
        const bool alphanumeric =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric) return false;
    }
    return true;
}

bool finishInterruptedCommits(const std::string& folder, bool exclusive,
                              std::vector<std::string>* leftAlone) {
    std::vector<std::string> works;
    {
        const std::unique_ptr<DIR, CloseDirectory> directory(::opendir(folder.c_str()));
        if (!directory) return true;  // nothing there to finish
        while (const dirent* entry = ::readdir(directory.get())) {
            if (isCommitWorkFolder(entry->d_name)) works.push_back(entry->d_name);
        }
    }
    bool whole = true;
    for (const std::string& name : works) {
        const std::string work = folder + "/" + name;
        struct stat info {};
        if (::lstat(work.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        // Left alone, it may still be a commit under way or interrupted: the folder's
        // files are whole only when it holds no intent.
        const auto notOurs = [&] {
            if (leftAlone) leftAlone->push_back(work);
            whole = whole && !mayHoldIntent(work);
        };
        if (!ownedAlone(work, true)) {
            notOurs();
            continue;
        }
        // Without the lock, a commit still under way in another program is left to it.
        if (!exclusive && !ownerHasEnded(work)) continue;
        const Finish finish = finishWorkFolder(folder, work);
        if (finish == Finish::NotOurs) notOurs();
        if (finish == Finish::Unfinished) whole = false;
        if (finish != Finish::Done) continue;
        // The intent goes first: a work folder without one is only removed.
        ::unlink((work + intentName).c_str());
        ::unlink((work + undoName).c_str());
        std::error_code ignored;
        std::filesystem::remove_all(work, ignored);
    }
    return whole;
}

FileGroupCommit::FileGroupCommit(std::string folder, std::vector<File> files)
    : folder_(std::move(folder)), files_(std::move(files)) {}

FileGroupCommit::~FileGroupCommit() {
    removeWorkFolder();
}

void FileGroupCommit::removeWorkFolder() {
    if (work_.empty() || keepWork_) return;
    ::unlink((work_ + intentName).c_str());
    ::unlink((work_ + undoName).c_str());
    std::error_code ignored;
    std::filesystem::remove_all(work_, ignored);
    work_.clear();
}

void FileGroupCommit::fail(const std::string& name) {
    error_ = name + ": " + std::strerror(errno);
}

bool FileGroupCommit::prepare() {
    std::string pattern = folder_ + "/" + std::string(workPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        fail(folder_);
        return false;
    }
    work_ = pattern;
    prepared_ = work_ + preparedSub;
    const ProcessMark& self = thisProcess();
    const std::string owner =
        std::to_string(self.pid) + " " + std::to_string(self.start) + " " + self.boot + "\n";
    if (!writeNewFile(work_ + ownerName, owner) || ::mkdir(prepared_.c_str(), 0700) != 0 ||
        ::mkdir((work_ + oldSub).c_str(), 0700) != 0) {
        fail(work_);
        return false;
    }
    for (const File& file : files_) {
        const std::string path = prepared_ + "/" + file.name;
        if (!plainName(file.name) || !writeNewFile(path, file.bytes)) {
            fail(path);
            return false;
        }
    }
    syncFolder(prepared_);
    return true;
}

bool FileGroupCommit::commit() {
    std::vector<Rename> renames;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // An existing case variant is replaced rather than joined.
        std::string target = folder_ + "/" + files_[i].name;
        try {
            target = resolveName(target).path;
        } catch (...) {
        }
        Rename rename{files_[i].name, std::string(lastComponentOf(target)), false};
        // The old contents keep a second name until every new file is in place.
        if (present(target)) {
            const std::string old = work_ + oldSub + "/" + std::to_string(i);
            if (::link(target.c_str(), old.c_str()) != 0) {
                fail(target);
                return false;
            }
            rename.hadOld = true;
        }
        renames.push_back(std::move(rename));
    }
    syncFolder(work_ + oldSub);
    // From the intent's rename on, the commit is finished by whoever finds it interrupted.
    const std::string part = work_ + intentName + std::string(".part");
    if (!writeNewFile(part, intentText(renames)) ||
        ::rename(part.c_str(), (work_ + intentName).c_str()) != 0) {
        fail(work_ + intentName);
        return false;
    }
    syncFolder(work_);
    for (const Rename& rename : renames) {
        const std::string from = prepared_ + "/" + rename.prepared;
        const std::string to = folder_ + "/" + rename.target;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            fail(to);
            // Marked first, so that an interruption now ends old too.
            const bool marked =
                ::rename((work_ + intentName).c_str(), (work_ + undoName).c_str()) == 0;
            keepWork_ = !marked || !rollBack(folder_, work_, renames);
            return false;
        }
    }
    syncFolder(folder_);
    return true;
}

}  // namespace pekemaru

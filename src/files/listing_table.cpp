#include "files/listing_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>

#include "base/run_error.h"
#include "files/file_table.h"
#include "files/name_resolution.h"

namespace pekemaru {

// The directory being read, and the part of the pattern that names must match.
struct ListingChannel::Search {
    DIR* directory = nullptr;
    std::string prefix;  // the pattern's directory part, to reach the entries
    std::string namePattern;

    ~Search() {
        if (directory) ::closedir(directory);
    }
};

ListingChannel::ListingChannel() = default;
ListingChannel::~ListingChannel() = default;
ListingChannel::ListingChannel(ListingChannel&&) noexcept = default;
ListingChannel& ListingChannel::operator=(ListingChannel&&) noexcept = default;

namespace {

// Hidden entries (a leading dot, as "." and "..") are not listed.
bool isHidden(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

std::uint16_t packedTime(const std::tm& local) {
    return static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// Years outside 1980..2107 do not fit the packed date and are held at its limits.
std::uint16_t packedDate(const std::tm& local) {
    int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    return static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

enum class EntryKind { File, Directory, Other };

EntryKind kindOf(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

// The kind of a directory entry: from the directory itself when it says (most file
// systems do), otherwise from its status (a link is listed as what it leads to).
EntryKind kindOf(const dirent& found, const std::string& path) {
    if (found.d_type == DT_REG) return EntryKind::File;
    if (found.d_type == DT_DIR) return EntryKind::Directory;
    if (found.d_type != DT_LNK && found.d_type != DT_UNKNOWN) return EntryKind::Other;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return EntryKind::Other;  // gone, or a broken link
    return kindOf(info);
}

// The mode, time, date and size of the entry at `path`, into `entry`. An entry that has
// gone or changed kind since it was listed keeps its kind, with no time, date or size.
void describe(const std::string& path, FoundEntry& entry) {
    const bool directory = (entry.attributes & attributeDirectory) != 0;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 ||
        kindOf(info) != (directory ? EntryKind::Directory : EntryKind::File)) {
        return;
    }
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) entry.attributes |= attributeReadOnly;
    std::tm local{};
    time_t modified = info.st_mtime;
    if (::localtime_r(&modified, &local)) {
        entry.time = packedTime(local);
        entry.date = packedDate(local);
    }
    entry.size = directory ? 0
                           : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                 static_cast<std::uint64_t>(info.st_size), 0xFFFFFFFFu));
}

std::string twoDigits(int a, int b, int c, char separator) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d%c%.2d%c%.2d", a, separator, b, separator, c);
    return text;
}

}  // namespace

ListingChannel& ListingTable::slot(int channel) {
    requireRange(channel, firstChannel, lastChannel, errc::badChannelNumber);
    return channels_[static_cast<std::size_t>(channel)];
}

ListingChannel& ListingTable::openSlot(int channel) {
    ListingChannel& listing = slot(channel);
    if (!listing.isOpen) raise(errc::channelNotOpen);
    return listing;
}

void ListingTable::open(int channel, std::string_view pattern) {
    if (pattern.size() > maxPatternLength) raise(errc::illegalArgument);
    ListingChannel& listing = slot(channel);
    if (listing.isOpen) raise(errc::alreadyOpen);
    try {
        listing.pattern = pattern;
    } catch (const std::bad_alloc&) {
        raise(errc::outOfMemory);
    }
    listing.isOpen = true;
    listing.started = false;
    listing.hasEntry = false;
    listing.search.reset();
}

void ListingTable::fetch(int channel) {
    ListingChannel& listing = openSlot(channel);
    if (listing.started && !listing.hasEntry) raise(errc::readPastEnd);
    try {
        if (!listing.started) {
            listing.started = true;
            auto search = std::make_unique<ListingChannel::Search>();
            std::string_view namePattern = lastComponentOf(listing.pattern);
            search->prefix = listing.pattern.substr(0, listing.pattern.size() - namePattern.size());
            search->namePattern = namePattern;
            // A directory that cannot be read lists nothing.
            if (listing.pattern.find('\0') == std::string::npos) {
                search->directory = ::opendir(directoryOf(listing.pattern).c_str());
            }
            listing.search = std::move(search);
        }
        ListingChannel::Search& search = *listing.search;
        listing.hasEntry = false;
        while (search.directory) {
            const dirent* found = ::readdir(search.directory);
            if (!found) break;
            std::string_view name = found->d_name;
            if (isHidden(name) || !matchesWildcard(search.namePattern, name)) continue;
            std::string path = search.prefix + std::string(name);
            const EntryKind kind = kindOf(*found, path);
            if (kind == EntryKind::Other) continue;
            listing.entryPath = std::move(path);
            listing.entry = FoundEntry{};
            listing.entry.name = name;
            listing.entry.attributes =
                kind == EntryKind::Directory ? attributeDirectory : attributeArchive;
            listing.entryDescribed = false;
            listing.hasEntry = true;
            break;
        }
    } catch (const std::bad_alloc&) {
        raise(errc::outOfMemory);
    }
}

std::int16_t ListingTable::exhausted(int channel) {
    ListingChannel& listing = openSlot(channel);
    if (!listing.started) raise(errc::illegalArgument);
    return listing.hasEntry ? truthFalse : truthTrue;
}

std::string ListingTable::entryField(int channel, int field) {
    if (field < 0 || field > 4) raise(errc::illegalArgument);
    ListingChannel& listing = openSlot(channel);
    // (After the last entry the fields are still those of the one before.)
    if (field != 0 && !listing.entryDescribed && !listing.entryPath.empty()) {
        describe(listing.entryPath, listing.entry);
        listing.entryDescribed = true;
    }
    const FoundEntry& entry = listing.entry;
    bool directory = (entry.attributes & attributeDirectory) != 0;
    switch (field) {
        case 0:
            return entry.name;
        case 1:
            return directory ? "0" : std::to_string(entry.size);
        case 2:
            return twoDigits((entry.date >> 9) + 80, (entry.date >> 5) & 0x0F, entry.date & 0x1F,
                             '/');
        case 3:
            return twoDigits(entry.time >> 11, (entry.time >> 5) & 0x3F, (entry.time & 0x1F) * 2,
                             ':');
        default: {
            std::string flags = "---";
            if (directory) flags[0] = 'D';
            if (entry.attributes & attributeReadOnly) flags[1] = 'R';
            if (entry.attributes & attributeArchive) flags[2] = 'A';
            return flags;
        }
    }
}

void ListingTable::close(int channel) {
    ListingChannel& listing = slot(channel);
    listing.isOpen = false;
    listing.started = false;
    listing.hasEntry = false;
    listing.pattern.clear();
    listing.search.reset();
}

}  // namespace pekemaru

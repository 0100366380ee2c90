#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pekemaru {

// One directory entry as a listing reports it.
struct FoundEntry {
    std::string name;             // as the file system has it, however long
    std::uint8_t attributes = 0;  // 0x01 read-only, 0x10 directory, 0x20 archive
    std::uint16_t time = 0;       // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t date = 0;       // (year - 1980) << 9 | month << 5 | day
    std::uint32_t size = 0;
};

inline constexpr std::uint8_t attributeReadOnly = 0x01;
inline constexpr std::uint8_t attributeDirectory = 0x10;
inline constexpr std::uint8_t attributeArchive = 0x20;

// Walks the entries of a directory whose names match a wildcard pattern.
struct ListingChannel {
    ListingChannel();
    ~ListingChannel();
    ListingChannel(ListingChannel&&) noexcept;
    ListingChannel& operator=(ListingChannel&&) noexcept;

    bool isOpen = false;
    bool started = false;   // fetched at least once since the open
    bool hasEntry = false;  // the most recent fetch found an entry
    std::string pattern;
    struct Search;
    std::unique_ptr<Search> search;  // the directory being read; empty before the first fetch
    FoundEntry entry;
    // The entry's path, and whether its mode, size and times have been read into `entry`
    // (the name and kind come from the directory; the rest only when a field asks).
    std::string entryPath;
    bool entryDescribed = false;
};

// Listing channels 1 to 16, independent of the file channels.
class ListingTable {
  public:
    static constexpr int firstChannel = 1;
    static constexpr int lastChannel = 16;
    static constexpr std::size_t maxPatternLength = 255;

    // Opens a listing of the entries matching `pattern` ("*" and "?" in its last component,
    // letters without case). Nothing is read yet.
    void open(int channel, std::string_view pattern);

    // Steps to the next matching entry; a fetch after one that found nothing raises 54.
    void fetch(int channel);

    // -1 when the most recent fetch found nothing, 0 when it found an entry.
    std::int16_t exhausted(int channel);

    // One field of the current entry: 0 name, 1 size ("0" for a directory), 2 date
    // yy/mm/dd from 1900, 3 time hh:mm:ss, 4 the attributes as D, R and A or "-".
    std::string entryField(int channel, int field);

    // Ends the listing; a channel that is not open is no error.
    void close(int channel);

  private:
    ListingChannel& slot(int channel);
    ListingChannel& openSlot(int channel);

    std::array<ListingChannel, lastChannel + 1> channels_;
};

}  // namespace pekemaru

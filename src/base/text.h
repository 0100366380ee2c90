#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pekemaru {

// Texts are byte strings in code page 932 of at most this many bytes.
inline constexpr std::size_t maxTextLength = 32767;

// Joins two texts; a result longer than maxTextLength raises 15.
std::string join(std::string_view left, std::string_view right);

// Up to `count` bytes from the 1-based position `start`. A start below 1 or a negative
// count raises 5; a start past the end gives the empty text; the count is cut to what remains.
std::string mid(std::string_view text, long start, long count);

// The last `count` bytes; a negative count raises 5; the count is cut to the length.
std::string right(std::string_view text, long count);

// The text with its line ends (CR LF, or CR alone) made plain line feeds, for a line
// written to standard error.
std::string withLineFeeds(std::string_view text);

// Whether `byte` starts a double-byte character in code page 932.
constexpr bool isLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace pekemaru

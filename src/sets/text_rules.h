#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a set's texts must be for the game to show them as written.
namespace pekemaru::sets {

// Where the question screen prints its texts on the 80-column screen.
inline constexpr int screenColumns = 80;
inline constexpr int questionColumn = 20;
inline constexpr int choiceColumn = 25;

// Whether the bytes are well-formed UTF-8, and whether they hold anything beyond ASCII.
bool isUtf8(std::string_view bytes);
bool hasNonAscii(std::string_view bytes);

// The offset of the first byte that does not start a valid code page 932 character.
std::optional<std::size_t> firstInvalidCp932(std::string_view bytes);

// The cells a text takes when printed from `column`: a byte each (a double-byte character
// is two), tabs expanded to the next multiple of 8 as the screen expands them.
int printedWidth(std::string_view cp932, int column);

// The first control byte other than a tab, if any.
std::optional<unsigned char> firstControlByte(std::string_view bytes);

// Up to `count` bytes in hexadecimal ("ED 40"), for messages about bytes.
std::string hexBytes(std::string_view bytes, std::size_t count);

// A text of the set for a message: code page 932 shown in UTF-8, shortened to about 20
// characters.
std::string shown(std::string_view cp932);

}  // namespace pekemaru::sets

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Conversion between code page 932 (Shift-JIS with the Windows extensions) and Unicode.
// Decoding uses one table of every code, filled through iconv a row of one lead byte at a
// time as its codes are first looked up; encoding goes through iconv one character at a time.
namespace pekemaru::platform {

// What an undecodable byte or pair decodes to.
inline constexpr char32_t replacementCharacter = U'\uFFFD';

// 0x81..0x9F and 0xE0..0xFC start a double-byte character.
constexpr bool isLeadByte(std::uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The character of a single byte: ASCII (control codes included) and the half-width
// katakana 0xA1..0xDF; replacementCharacter for 0x80, 0xA0, 0xFD..0xFF and lead bytes.
char32_t decodeByte(std::uint8_t byte);

// The character of a double-byte code; replacementCharacter when the pair does not
// decode (a lead byte followed by a byte that is no trail byte, or an unassigned code).
char32_t decodePair(std::uint8_t lead, std::uint8_t trail);

// How many bytes the character at the start of `bytes` takes: 2 for a lead byte with a
// byte after it, except when the pair does not decode and the second byte is ASCII (that
// byte is then a character of its own and is never swallowed); 1 otherwise; 0 when empty.
int characterLength(std::string_view bytes);

// Code page 932 to UTF-8; what does not decode becomes U+FFFD (one per character as
// characterLength counts them).
std::string cp932ToUtf8(std::string_view cp932);

// The code page 932 bytes of one character (one or two bytes); empty when the code page
// cannot hold it, in which case the caller drops the character.
std::string encodeCp932(char32_t character);

// UTF-8 to code page 932 one character at a time; characters the code page cannot hold
// and malformed UTF-8 sequences are dropped.
std::string utf8ToCp932(std::string_view utf8);

// The same for texts written in source code and tests: cp932(u8"正解").
std::string cp932(std::u8string_view utf8);

// The half-width katakana byte (0xA1..0xDF) of a full-width katakana or Japanese
// punctuation mark typed in kana mode (U+30A1..U+30FC, 。「」、゛゜); nullopt when there
// is no single byte for it (voiced kana such as ガ need two, small ヮ and ヵ have none).
std::optional<std::uint8_t> halfWidthKatakanaByte(char32_t fullWidth);

// The half-width form as one or two bytes: ガ gives ｶﾞ (0xB6 0xDE), パ gives ﾊﾟ; empty
// when there is none.
std::string halfWidthKatakana(char32_t fullWidth);

// One code point as UTF-8, and the first code point of a UTF-8 text with its length in
// bytes (length 1 and replacementCharacter for a malformed sequence; 0 when empty).
std::string utf8Encode(char32_t character);
struct Utf8Character {
    char32_t character = 0;
    int length = 0;
};
Utf8Character utf8Decode(std::string_view utf8);

}  // namespace pekemaru::platform

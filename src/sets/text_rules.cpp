/*
 * Checks and measures the texts of a set without changing them, as plain functions that share no
 * state and need no order of calls. Those that must know where a character ends take one character
 * at a time off the front of a view. The others go by single bytes, which works for code page 932
 * because the second byte of a pair is never a tab or another control byte.
 */
#include "sets/text_rules.h"

#include <cstdint>
#include <cstdio>

#include "platform/codepage/cp932.h"

namespace pekemaru::sets {

bool isUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const platform::Utf8Character c = platform::utf8Decode(bytes);
        // The length tells a failed decode from a U+FFFD that the text itself holds: that one
        // takes three bytes and passes.
        if (c.length == 1 && c.character == platform::replacementCharacter) return false;
        bytes.remove_prefix(static_cast<std::size_t>(c.length));
    }
    return true;
}

bool hasNonAscii(std::string_view bytes) {
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) return true;
    }
    return false;
}

std::optional<std::size_t> firstInvalidCp932(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        const int length = platform::characterLength(rest);
        const auto first = static_cast<std::uint8_t>(rest[0]);
        const char32_t character =
            length == 2 ? platform::decodePair(first, static_cast<std::uint8_t>(rest[1]))
                        : platform::decodeByte(first);
        // The offset is that of the character's first byte, even when its second is at fault.
        if (character == platform::replacementCharacter) return at;
        at += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

int printedWidth(std::string_view cp932, int column) {
    int width = 0;
    for (const char byte : cp932) {
        if (byte == '\t') {
            // From column 20 a first tab adds 8 - 20 % 8 = 4; on a multiple of 8 it adds a full 8.
            width += 8 - (column + width) % 8;
        } else {
            ++width;
        }
    }
    return width;
}

std::optional<unsigned char> firstControlByte(std::string_view bytes) {
    for (const char byte : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20.
        const auto value = static_cast<unsigned char>(byte);
        if ((value < 0x20 && value != '\t') || value == 0x7F) return value;
    }
    return std::nullopt;
}

std::string hexBytes(std::string_view bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < count; ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bytes[i]));
        if (!text.empty()) text += ' ';
        text += digits;
    }
    return text;
}

std::string shown(std::string_view cp932) {
    constexpr int maxCharacters = 20;
    std::string_view rest = cp932;
    std::string text;
    for (int n = 0; n < maxCharacters && !rest.empty(); ++n) {
        const auto length = static_cast<std::size_t>(platform::characterLength(rest));
        text += platform::cp932ToUtf8(rest.substr(0, length));
        rest.remove_prefix(length);
    }
    if (!rest.empty()) text += "…";
    return text;
}

}  // namespace pekemaru::sets

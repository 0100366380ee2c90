#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pekemaru {

// A media command split into words: blanks (spaces, tabs) separate them, and a word that
// begins with a double quote runs to the next double quote, blanks and all. nullopt when
// a quote is not closed.
std::optional<std::vector<std::string>> splitCommandWords(std::string_view command);

// `word` with the ASCII letters in lower case, for comparisons that ignore case. The
// second byte of a double-byte character is left alone, so two different Japanese names
// never fold to the same text.
std::string foldCase(std::string_view word);

// A whole number of milliseconds written in decimal digits; nullopt for anything else,
// including values beyond 32 bits.
std::optional<std::uint32_t> parseMilliseconds(std::string_view word);

}  // namespace pekemaru

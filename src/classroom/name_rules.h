#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pekemaru::classroom {

// Why a name cannot be a student's: the key of its reason in the lesson's catalogue and
// the text that goes into the reason (the character refused).
struct NameProblem {
    std::string key;
    std::string argument;
};

// The longest name in code page 932 bytes: with its rank and score a name stays on one
// row of the game's ranking screen.
inline constexpr std::size_t maxNameBytes = 64;

// Whether a UTF-8 `name` can be typed at the game's name prompt and kept in its ranking
// as it is: every character held by code page 932, no control characters, none of the
// characters that would split or quote it at the prompt (",", ":", "\""), no spaces at
// its ends (the prompt drops them), at most maxNameBytes bytes.
std::optional<NameProblem> checkName(std::string_view name);

}  // namespace pekemaru::classroom

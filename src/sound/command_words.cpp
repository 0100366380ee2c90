/*
 * Splits a command text into words, folds their case and parses numbers for the command
 * interpreter. The functions keep no state, and malformed input gives nullopt.
 */
#include "sound/command_words.h"

#include <limits>

#include "base/text.h"

namespace pekemaru {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<std::vector<std::string>> splitCommandWords(std::string_view command) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        while (at < command.size() && isBlank(command[at]))
            ++at;
        if (at == command.size()) return words;
        // A quote counts only where a word begins: a"b c gives a"b and c. After a closing quote
        // the next word may follow without a blank, so "a"b gives a and b.
        if (command[at] == '"') {
            const std::size_t close = command.find('"', at + 1);
            if (close == std::string_view::npos) return std::nullopt;
            words.emplace_back(command.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            const std::size_t start = at;
            while (at < command.size() && !isBlank(command[at]))
                ++at;
            words.emplace_back(command.substr(start, at - start));
        }
    }
}

std::string foldCase(std::string_view word) {
    std::string folded(word);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded[i]);
        if (isLeadByte(c)) {
            ++i;  // the trail byte may look like a letter
        } else if (c >= 'A' && c <= 'Z') {
            folded[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

std::optional<std::uint32_t> parseMilliseconds(std::string_view word) {
    if (word.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit value cannot wrap however long the word is:
        // 4294967295 passes, 4294967296 gives nullopt.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace pekemaru

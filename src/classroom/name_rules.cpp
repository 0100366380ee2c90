/*
 * Walks a UTF-8 name character by character and returns the first reason to refuse it, while
 * adding up its size in code page 932.
 */
#include "classroom/name_rules.h"

#include "platform/codepage/cp932.h"

namespace pekemaru::classroom {

std::optional<NameProblem> checkName(std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) return NameProblem{"name.empty", {}};
    if (name.front() == ' ' || name.back() == ' ') return NameProblem{"name.spaces", {}};
    std::size_t bytes = 0;
    std::string_view rest = name;
    while (!rest.empty()) {
        const auto [character, length] = platform::utf8Decode(rest);
        rest.remove_prefix(static_cast<std::size_t>(length));
        if (character < 0x20 || character == 0x7F || (character >= 0x80 && character < 0xA0)) {
            return NameProblem{"name.control", {}};
        }
        if (character == U',' || character == U':' || character == U'"') {
            return NameProblem{"name.separator", {}};
        }
        // An empty encoding means refusal, and the replacement character is sent the same way
        // without asking the encoder.
        const std::string encoded = character == platform::replacementCharacter
                                        ? std::string()
                                        : platform::encodeCp932(character);
        if (encoded.empty()) return NameProblem{"name.character", platform::utf8Encode(character)};
        bytes += encoded.size();
    }
    // The bound counts encoded bytes, not UTF-8 ones: 32 kanji of two bytes each make 64 and pass,
    // 33 make 66 and are refused.
    if (bytes > maxNameBytes) return NameProblem{"name.long", {}};
    return std::nullopt;
}

}  // namespace pekemaru::classroom

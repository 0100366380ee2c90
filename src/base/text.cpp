/*
 * Cuts, joins and converts texts by byte, without regard to double-byte characters, so a cut can
 * fall between the two bytes of one.
 */
#include "base/text.h"

#include <algorithm>

#include "base/run_error.h"

namespace pekemaru {

std::string join(std::string_view left, std::string_view right) {
    if (left.size() + right.size() > maxTextLength) raise(errc::textTooLong);
    std::string result;
    result.reserve(left.size() + right.size());
    result.append(left).append(right);
    return result;
}

std::string mid(std::string_view text, long start, long count) {
    if (start < 1 || count < 0) raise(errc::illegalArgument);
    // Position 1 is offset 0: start 3 with count 2 takes "CD" from "ABCDE".
    const auto from = static_cast<std::size_t>(start - 1);
    // substr throws for an offset beyond the size, so such a start ends here.
    if (from >= text.size()) return {};
    return std::string(text.substr(from, static_cast<std::size_t>(count)));
}

std::string right(std::string_view text, long count) {
    if (count < 0) raise(errc::illegalArgument);
    const auto n = std::min(text.size(), static_cast<std::size_t>(count));
    return std::string(text.substr(text.size() - n));
}

std::string withLineFeeds(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair, which would otherwise give two line feeds.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace pekemaru

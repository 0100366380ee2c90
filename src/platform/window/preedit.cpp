/*
 * Places a composition on the text grid by encoding it one character at a time and grouping the
 * bytes into one run per row. The caret's place is then read off the last run.
 */
#include "platform/window/preedit.h"

#include "platform/codepage/cp932.h"
#include "platform/drawing/framebuffer.h"

namespace pekemaru::platform {

std::vector<PreeditRun> layoutPreedit(std::string_view utf8, int column, int row) {
    std::vector<PreeditRun> runs;
    while (!utf8.empty() && row < Framebuffer::rows) {
        const Utf8Character next = utf8Decode(utf8);
        utf8.remove_prefix(static_cast<std::size_t>(next.length));
        const std::string encoded = encodeCp932(next.character);
        const std::string_view bytes = encoded.empty() ? std::string_view("?") : encoded;
        // The byte count serves as the width in cells: one byte fills one column, two bytes fill
        // two.
        const int width = static_cast<int>(bytes.size());
        // A two-byte character at column 79 would reach 81, beyond 80, so it moves whole to the
        // next row.
        if (column + width > Framebuffer::columns) {
            column = 0;
            ++row;
            if (row >= Framebuffer::rows) break;
        }
        if (runs.empty() || runs.back().row != row) runs.push_back({row, column, {}});
        runs.back().bytes.append(bytes);
        column += width;
    }
    return runs;
}

CaretPlace caretAfterPreedit(const std::vector<PreeditRun>& runs, int column, int row) {
    if (runs.empty()) return {column, row};
    const PreeditRun& last = runs.back();
    return {last.column + static_cast<int>(last.bytes.size()), last.row};
}

}  // namespace pekemaru::platform

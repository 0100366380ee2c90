#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pekemaru::platform {

// One row's part of an input method's composition as the window shows it at the caret:
// code page 932 bytes from `column` on.
struct PreeditRun {
    int row = 0;
    int column = 0;
    std::string bytes;
};

// Lays out the composition `utf8` from the cell (column, row) as printed text would be:
// wrapping at the right edge, a double-byte character that does not fit in the last
// column starting the next row, and nothing past the last row. A character the code page
// cannot hold shows as "?".
std::vector<PreeditRun> layoutPreedit(std::string_view utf8, int column, int row);

// Where the caret stands while a composition laid out by layoutPreedit shows: after its
// last character, as after printed text (column 80 is the right edge of the last column);
// at (column, row) when there is none.
struct CaretPlace {
    int column = 0;
    int row = 0;
};
CaretPlace caretAfterPreedit(const std::vector<PreeditRun>& runs, int column, int row);

}  // namespace pekemaru::platform

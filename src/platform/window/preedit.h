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

}  // namespace pekemaru::platform

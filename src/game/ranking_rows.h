#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pekemaru {

class FileTable;

// One row of the ranking as a repair sees it: the name as read and the score as stored.
struct RankRow {
    std::string name;
    float score = 0;
    bool operator==(const RankRow&) const = default;
};

// The rows of a damaged ranking file that read whole, in file order, wherever the bad ones
// are: the file's two lines per row are read as the game reads them, and a row whose name
// or score line is refused (too long, a score past the range of a Single) is passed over,
// the rows behind it read on; a score line that the file's end cuts off is no row. The reading ends
// with the file or after the tenth row. Opens `name` on `channel`, which is closed again; errors of
// the open are raised.
std::vector<RankRow> readWholeRankRows(FileTable& files, std::string_view name, int channel,
                                       int rows);

// `kept` (the rows known to belong in the ranking) with the rows of `found` that `kept`
// does not hold already (counted row by row, so that equal rows keep their number), best
// score first, a row of `kept` above an equal one of `found`, at most `rows` of them.
std::vector<RankRow> mergeRankRows(const std::vector<RankRow>& kept,
                                   const std::vector<RankRow>& found, int rows);

}  // namespace pekemaru

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sets/findings.h"

namespace pekemaru::sets {

enum class Delimiter { Comma, Tab };

// One row of a table: its row number as a spreadsheet counts (the file's line) and its
// cells in UTF-8.
struct TableRow {
    int number = 0;
    std::vector<std::string> cells;
};

enum class TableEncoding { Utf8, Utf8WithMark, Cp932 };

// A set holds at most 100 questions: with a row of headings and the row that is one too
// many, no later row of a table can be part of a set, and none is kept (the faults of
// reading them are still told).
inline constexpr std::size_t maxTableRows = 102;

struct Table {
    TableEncoding encoding = TableEncoding::Utf8;
    std::vector<TableRow> rows;  // rows with at least one cell that is not empty, up to
                                 // maxTableRows
};

// Tables larger than this are refused unread: a set of 100 questions, each a screen row
// wide, takes a small part of it, so only a wrong file reaches it.
inline constexpr std::size_t maxTableBytes = 4 * 1024 * 1024;

// A table file's bytes as read, up to maxTableBytes.
struct TableFile {
    std::string bytes;
    int error = 0;            // errno of a failure to open or read; 0 when read
    bool tooLarge = false;    // the file goes on past maxTableBytes (it was not read further)
    bool notRegular = false;  // a pipe, a device or a socket: not read at all
};
TableFile readTableFile(const std::string& path);

// The encoding of a table in UTF-16 or UTF-32 ("UTF-32LE"), told by its byte-order mark or,
// without one, by the zero bytes around its first characters when its line ends are of
// that encoding too; empty for other tables (NUL bytes in a table are then found by row
// and column).
std::string wideEncoding(std::string_view bytes);

// TSV for the names ending in .tsv or .tab, CSV for .csv; otherwise TSV when the first
// line holds a tab and CSV when it does not.
Delimiter delimiterFor(std::string_view fileName, std::string_view bytes);

// Reads the rows of a CSV (RFC 4180 quoting) or TSV table. The bytes are UTF-8 with or
// without a byte-order mark, or else code page 932: valid UTF-8 is taken as UTF-8. A cell
// cannot hold a line break (a line of a set cannot); that, broken quoting and bytes of
// neither encoding and NUL bytes are reported in `findings`, by row and column, and the row
// is left out. `tableName` (UTF-8) names the table in them.
Table readTable(std::string_view bytes, Delimiter delimiter, const std::string& tableName,
                Findings& findings);

}  // namespace pekemaru::sets

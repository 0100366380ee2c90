#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "findings.h"

namespace pekemaru::set_tool {

enum class Delimiter { Comma, Tab };

// One row of a table: its row number as a spreadsheet counts (the file's line) and its
// cells in UTF-8.
struct TableRow {
    int number = 0;
    std::vector<std::string> cells;
};

enum class TableEncoding { Utf8, Utf8WithMark, Cp932 };

struct Table {
    TableEncoding encoding = TableEncoding::Utf8;
    std::vector<TableRow> rows;  // rows with at least one cell that is not empty
};

// TSV for the names ending in .tsv or .tab, CSV for .csv; otherwise TSV when the first
// line holds a tab and CSV when it does not.
Delimiter delimiterFor(std::string_view fileName, std::string_view bytes);

// Reads the rows of a CSV (RFC 4180 quoting) or TSV table. The bytes are UTF-8 with or
// without a byte-order mark, or else code page 932: valid UTF-8 is taken as UTF-8. A cell
// cannot hold a line break (a line of a set cannot); that, broken quoting and bytes of
// neither encoding are reported in `findings`, placed as "TABLE: row N[, column C]", and
// the row is left out. `tableName` (UTF-8) names the table in them.
Table readTable(std::string_view bytes, Delimiter delimiter, const std::string& tableName,
                Findings& findings);

// Where a problem of a table lies, for messages: "TABLE: row N" or with ", column C".
std::string tablePlace(const std::string& tableName, int row, int column = 0);

}  // namespace pekemaru::set_tool

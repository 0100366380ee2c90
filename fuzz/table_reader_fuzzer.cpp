// Reads arbitrary bytes as a question table, as CSV and as TSV. Every row read must hold
// UTF-8 cells without line breaks, in the order of the table's lines; and writing the rows
// again with every cell quoted must read back as the same cells.
#include <csv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sets/table_reader.h"
#include "sets/text_rules.h"

namespace {

using namespace pekemaru::sets;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "table_reader_fuzzer: %s\n", what);
        std::abort();
    }
}

std::string quoted(const std::string& text) {
    std::string cell(text.size() * 2 + 2, '\0');
    cell.resize(csv_write(cell.data(), cell.size(), text.data(), text.size()));
    return cell;
}

void readBoth(const std::string& bytes, Delimiter delimiter) {
    Findings findings;
    const Table table = readTable(bytes, delimiter, "t", findings);
    int previous = 0;
    std::string again;
    for (const TableRow& row : table.rows) {
        check(row.number > previous, "row numbers out of order");
        previous = row.number;
        check(!row.cells.empty(), "a row without cells");
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const std::string& cell = row.cells[i];
            check(cell.find_first_of("\r\n") == std::string::npos, "a line break in a cell");
            check(isUtf8(cell), "a cell that is not UTF-8");
            if (i > 0) again += delimiter == Delimiter::Tab ? '\t' : ',';
            again += quoted(cell);
        }
        again += "\r\n";
    }
    if (table.encoding == TableEncoding::Cp932) return;  // the rewrite is UTF-8
    Findings rereading;
    const Table reread = readTable(again, delimiter, "t", rereading);
    check(rereading.empty(), "problems in the rewritten table");
    check(reread.rows.size() == table.rows.size(), "rows lost in the rewrite");
    for (std::size_t r = 0; r < reread.rows.size(); ++r) {
        check(reread.rows[r].cells == table.rows[r].cells, "cells changed in the rewrite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readBoth(bytes, Delimiter::Comma);
    readBoth(bytes, Delimiter::Tab);
    return 0;
}

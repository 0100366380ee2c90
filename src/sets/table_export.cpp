/*
 * Writes a loaded set as a CSV table and warns where importing that table would not give the same
 * files back. exportTable takes each cell from code page 932 to UTF-8 and back to find characters
 * that change, and compares the question count last. textsKnown is meant to be asked first, with
 * the findings of the set's check.
 */
#include "sets/table_export.h"

#include <csv.h>

#include <cstdio>
#include <cstring>

#include "platform/codepage/cp932.h"

namespace pekemaru::sets {

namespace {

// A cell as RFC 4180 writes it: in quotes, quotes doubled.
std::string quoted(std::string_view text) {
    // Room for the worst case, a text of nothing but quotes: each doubled, plus the two around it.
    // csv_write returns the length it needed, and the cell is cut to that: a"b gets 8 bytes and
    // keeps 6.
    std::string cell(text.size() * 2 + 2, '\0');
    cell.resize(csv_write(cell.data(), cell.size(), text.data(), text.size()));
    return cell;
}

}  // namespace

bool textsKnown(const Findings& findings) {
    for (const Problem& problem : findings.problems()) {
        // A warning, or an error with another code, does not make the texts unknown.
        if (problem.severity == Severity::Error &&
            (std::strcmp(problem.code, "invalid-cp932") == 0 ||
             std::strcmp(problem.code, "utf8-file") == 0 ||
             std::strcmp(problem.code, "lf-line-ends") == 0)) {
            return false;
        }
    }
    return true;
}

std::string exportTable(const LoadedSet& set, const std::array<std::string, rowColumns>& headings,
                        const std::string& tableName, Findings& findings) {
    // A byte-order mark, so that a spreadsheet opens the table as UTF-8.
    std::string table = "\xEF\xBB\xBF";
    for (int c = 0; c < rowColumns; ++c)
        table += (c ? "," : "") + quoted(headings[static_cast<std::size_t>(c)]);
    table += "\r\n";
    const int rows = static_cast<int>(set.rows.size());
    for (int r = 0; r < rows; ++r) {
        const SetRow& row = set.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < rowColumns; ++c) {
            const std::string& cell = row[static_cast<std::size_t>(c)];
            const std::string text = platform::cp932ToUtf8(cell);
            if (platform::utf8ToCp932(text) != cell) {
                // The headings are row 1 of the table, so question r = 0 is row 2; columns are
                // counted from 1 as well.
                findings.warning("code-changes", tableName,
                                 Message{N_("a character here has two codes in code page 932; "
                                            "import writes it with the standard one, so the file "
                                            "will differ from this one in that byte pair"),
                                         {}},
                                 r + 2, c + 1);
            }
            table += (c ? "," : "") + quoted(text);
        }
        table += "\r\n";
    }
    const float count = set.questionCount;
    // Compared as floats, since converting the count to an int first would drop a fraction and
    // hide the difference.
    if (count != static_cast<float>(rows)) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", static_cast<double>(count));
        findings.warning("count-not-in-table", tableName,
                         Message{N_("the set asks from %1$g of its %2$d questions; the table does "
                                    "not hold that: import it with --ask %1$g"),
                                 {shown, rows}});
    }
    return table;
}

}  // namespace pekemaru::sets

#include <csv.h>

#include <cmath>
#include <cstring>

#include "files/name_resolution.h"
#include "messages.h"
#include "platform/codepage/cp932.h"
#include "set_check.h"
#include "set_tool.h"
#include "set_writer.h"
#include "table_reader.h"

namespace pekemaru::set_tool {

namespace {

// Problems that leave the set's texts unknown: such a set is not exported.
bool unreadable(const Problem& problem) {
    return problem.severity == Severity::Error &&
           (std::strcmp(problem.code, "invalid-cp932") == 0 ||
            std::strcmp(problem.code, "utf8-file") == 0 ||
            std::strcmp(problem.code, "lf-line-ends") == 0);
}

// A cell as RFC 4180 writes it: in quotes, quotes doubled.
std::string quoted(std::string_view text) {
    std::string cell(text.size() * 2 + 2, '\0');
    cell.resize(csv_write(cell.data(), cell.size(), text.data(), text.size()));
    return cell;
}

}  // namespace

int exportCommand(const ToolFolder& folder, const std::string& typed, const std::string& tableName,
                  bool force, std::ostream& out) {
    const std::string name = fileSystemName(typed);
    CheckResult result = checkSet(inFolder(folder, name));
    placeInFiles(result.findings, result.set);
    Findings& findings = result.findings;
    bool exportable = result.set.loads && !name.empty();
    for (const Problem& problem : findings.problems())
        exportable = exportable && !unreadable(problem);
    if (exportable && !force && existsAsGameFinds(tableName)) {
        findings.error("table-exists", tableName,
                       tr("the file exists: give --force to replace it"));
        exportable = false;
    }
    if (!exportable) {
        findings.print(out);
        out << format(tr("%s: nothing written"), tableName.c_str()) << '\n';
        return exitProblems;
    }

    // A byte-order mark, so that a spreadsheet opens the table as UTF-8.
    std::string table = "\xEF\xBB\xBF";
    const char* headings[rowColumns] = {tr("question"), tr("choice 1"), tr("choice 2"),
                                        tr("choice 3"), tr("choice 4"), tr("choice 5"),
                                        tr("answer")};
    for (int c = 0; c < rowColumns; ++c)
        table += (c ? "," : "") + quoted(headings[c]);
    table += "\r\n";
    const int rows = static_cast<int>(result.set.rows.size());
    for (int r = 0; r < rows; ++r) {
        const SetRow& row = result.set.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < rowColumns; ++c) {
            const std::string& cell = row[static_cast<std::size_t>(c)];
            const std::string text = platform::cp932ToUtf8(cell);
            if (platform::utf8ToCp932(text) != cell) {
                findings.warning("code-changes", tablePlace(tableName, r + 2, c + 1),
                                 tr("a character here has two codes in code page 932; import "
                                    "writes it with the standard one, so the file will differ "
                                    "from this one in that byte pair"));
            }
            table += (c ? "," : "") + quoted(text);
        }
        table += "\r\n";
    }
    const float count = result.set.questionCount;
    if (count != static_cast<float>(rows)) {
        findings.warning("count-not-in-table", tableName,
                         format(tr("the set asks from %1$g of its %2$d questions; the table does "
                                   "not hold that: import it with --ask %1$g"),
                                static_cast<double>(count), rows));
    }
    FileGroupWriter writer(directoryOf(tableName),
                           {{std::string(lastComponentOf(tableName)), std::move(table)}});
    if (!writer.prepare() || !writer.commit()) {
        findings.error("write-failed", tableName, writer.error());
        findings.print(out);
        return exitProblems;
    }
    findings.print(out);
    out << format(tr("%1$s: written, %2$d questions"), tableName.c_str(), rows) << '\n';
    return exitFine;  // warnings or not, the table is written
}

}  // namespace pekemaru::set_tool

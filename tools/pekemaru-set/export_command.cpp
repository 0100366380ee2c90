#include <csv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

#include "files/descriptor.h"
#include "files/file_group_commit.h"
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

// Where the table goes. Only a regular file (or a new one) is replaced as a whole; a
// device, a pipe or standard output ("-", or a name of it such as /dev/stdout, whatever
// it is) is written into as it is.
struct TableTarget {
    bool standardOutput = false;
    bool node = false;  // written into rather than replaced
};

TableTarget tableTarget(const std::string& tableName) {
    if (tableName == "-") return {true, true};
    struct stat target {};
    if (::stat(tableName.c_str(), &target) != 0) return {};
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == target.st_dev &&
        output.st_ino == target.st_ino) {
        return {true, true};
    }
    if (S_ISREG(target.st_mode) || S_ISDIR(target.st_mode)) return {};
    return {false, true};
}

// Writes into the node without replacing it; the reason on failure.
bool writeInto(const std::string& tableName, bool standardOutput, std::string_view bytes,
               std::string& error) {
    if (standardOutput) std::cout.flush();
    const int descriptor =
        standardOutput ? STDOUT_FILENO : ::open(tableName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    bool written = descriptor >= 0 && writeAll(descriptor, bytes);
    if (descriptor >= 0 && !standardOutput && ::close(descriptor) != 0) written = false;
    if (!written) error = tableName + ": " + std::strerror(errno);
    return written;
}

// Writes a regular file as a whole, under the lock of its folder: the folder may be a play
// folder, whose leftover work folders are removed under that lock.
bool replaceFile(const std::string& tableName, std::string bytes, std::string& error) {
    const std::string folder = directoryOf(tableName);
    const FolderGuard guard(folder);
    FileGroupCommit writer(folder, {{std::string(lastComponentOf(tableName)), std::move(bytes)}});
    if (writer.prepare() && writer.commit()) return true;
    error = writer.error();
    return false;
}

}  // namespace

int exportCommand(const ToolFolder& folder, const std::string& typed, const std::string& tableName,
                  bool force, std::ostream& out) {
    const std::string name = fileSystemName(typed);
    const TableTarget target = tableTarget(tableName);
    // The report goes beside a table written to standard output, not into it.
    std::ostream& report = target.standardOutput ? std::cerr : out;
    const std::string set = inFolder(folder, name);
    CheckResult result;
    bool finished = true;
    Findings folderFindings;
    {
        const FolderGuard guard(directoryOf(set));
        finished = guard.finished();
        guard.reportLeftAlone(folderFindings);
        result = checkSet(set);
    }
    placeInFiles(result.findings, result.set);
    result.findings.append(folderFindings);
    Findings& findings = result.findings;
    if (!finished) findings.error("unfinished-commit", directoryOf(set), unfinishedCommitMessage());
    bool exportable = result.set.loads && !name.empty() && finished;
    for (const Problem& problem : findings.problems())
        exportable = exportable && !unreadable(problem);
    if (exportable && !force && !target.node && existsAsGameFinds(tableName)) {
        findings.error("table-exists", tableName,
                       tr("the file exists: give --force to replace it"));
        exportable = false;
    }
    if (!exportable) {
        findings.print(report);
        printSummary(report, format(tr("%s: nothing written"), tableName.c_str()));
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
                                    "from this one in that byte pair"),
                                 r + 2, c + 1);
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
    std::string error;
    const bool written = target.node ? writeInto(tableName, target.standardOutput, table, error)
                                     : replaceFile(tableName, std::move(table), error);
    if (!written) {
        findings.error("write-failed", tableName, error);
        findings.print(report);
        return exitProblems;
    }
    findings.print(report);
    printSummary(report, format(tr("%1$s: written, %2$d questions"), tableName.c_str(), rows));
    return exitFine;  // warnings or not, the table is written
}

}  // namespace pekemaru::set_tool

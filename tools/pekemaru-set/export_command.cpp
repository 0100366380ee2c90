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
#include "report.h"
#include "set_tool.h"
#include "sets/set_check.h"
#include "sets/set_writer.h"
#include "sets/table_export.h"

namespace pekemaru::set_tool {

namespace {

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
    bool exportable = result.set.loads && !name.empty() && finished && textsKnown(findings);
    if (exportable && !force && !target.node && existsAsGameFinds(tableName)) {
        findings.error("table-exists", tableName,
                       Message{N_("the file exists: give --force to replace it"), {}});
        exportable = false;
    }
    if (!exportable) {
        printFindings(findings, report);
        printSummary(report, format(tr("%s: nothing written"), tableName.c_str()));
        return exitProblems;
    }

    const int rows = static_cast<int>(result.set.rows.size());
    std::string table = exportTable(result.set,
                                    {tr("question"), tr("choice 1"), tr("choice 2"), tr("choice 3"),
                                     tr("choice 4"), tr("choice 5"), tr("answer")},
                                    tableName, findings);
    std::string error;
    const bool written = target.node ? writeInto(tableName, target.standardOutput, table, error)
                                     : replaceFile(tableName, std::move(table), error);
    if (!written) {
        findings.error("write-failed", tableName, verbatim(error));
        printFindings(findings, report);
        return exitProblems;
    }
    printFindings(findings, report);
    printSummary(report, format(tr("%1$s: written, %2$d questions"), tableName.c_str(), rows));
    return exitFine;  // warnings or not, the table is written
}

}  // namespace pekemaru::set_tool

/*
 * Turns a table into a set in a folder and reports what stood in the way. Problems with the name,
 * the table, the folder and the set's rules go into one list of findings, so one run can tell
 * several of them together. Nothing is written while that list holds an error. After that the play
 * folder is set up if need be, and the outcome of writeSet decides between the closing summary and
 * one more error.
 */
#include <filesystem>

#include "files/name_resolution.h"
#include "messages.h"
#include "report.h"
#include "set_tool.h"
#include "sets/table_import.h"

namespace pekemaru::set_tool {

int importCommand(const ToolFolder& folder, const std::string& tableName, const std::string& typed,
                  const ImportOptions& options, std::ostream& out) {
    TableImport importer(tableName, options.ask);
    // A reference to the importer's own list, so what is added here is sorted and counted together
    // with the table's problems.
    Findings& findings = importer.findings();
    auto finish = [&](bool written) {
        findings.sortByRow();
        printFindings(findings, out);
        if (options.preview) printPreview(importer.preview(), out);
        if (!written) {
            printSummary(out, format(tr("%s: nothing written"), typed.c_str()));
            return exitProblems;
        }
        return exitFine;
    };

    const std::string name = fileSystemName(typed);
    if (name.empty()) {
        findings.error("bad-set-name", typed,
                       Message{N_("the name holds a character that code page 932 cannot hold, "
                                  "so the game cannot name the set"),
                               {}});
    } else if (const std::string_view base = lastComponentOf(name);
               base.empty() || base.front() == '.') {
        findings.error("bad-set-name", typed,
                       Message{N_("a set's name must not be empty or begin with a dot: its "
                                  "files (\"%s.Q\") would be hidden"),
                               {std::string(base)}});
    }
    // An error in the name does not stop the run before this point: the table is read all the
    // same, and its problems are told in the same report.
    if (!importer.read(readTableFile(tableName))) return finish(false);

    // With a name that came out empty this names no set, which is why the test for an existing set
    // below asks for a name first.
    const std::string path = inFolder(folder, name);
    // A set of that name is replaced only when asked; told with the table's problems, and
    // asked again under the folder's lock, where no other write can come between.
    auto refuseToReplace = [&] {
        findings.error("set-exists", typed,
                       Message{N_("a set of this name is in %s: give --force to replace it as "
                                  "a whole"),
                               {folder.path}});
    };
    std::error_code error;
    // The error_code overload does not throw; a folder that cannot be examined counts as missing.
    // The play folder is exempt because readyForWriting makes it.
    if (!folder.playFolder && !std::filesystem::is_directory(folder.path, error)) {
        findings.error("no-folder", folder.path,
                       Message{N_("there is no such folder: make it first, or leave -C out to "
                                  "write into the play folder"),
                               {}});
    } else if (!name.empty() && !options.force && setExists(path)) {
        refuseToReplace();
    }
    importer.check(typed);
    if (findings.errors() > 0) return finish(false);

    // Comes after the count of errors, so a refused import does not create the play folder. An
    // absolute name does not lie in the folder (inFolder returns it unchanged), so the folder is
    // left alone.
    const std::vector<std::string> setUpProblems =
        name.starts_with('/') ? std::vector<std::string>{} : readyForWriting(folder);
    // Only warnings: the write is still tried, and its outcome decides the exit status.
    for (const std::string& problem : setUpProblems) {
        findings.warning("play-folder", folder.path,
                         Message{N_("setting up the play folder: %s"), {problem}});
    }
    const SetWrite written = writeSet(path, importer.files(), options.force, options.makeCurrent,
                                      FolderGuard::Wait::UntilFree, findings);
    switch (written.outcome) {
        case WriteOutcome::Written:
            break;
        case WriteOutcome::Exists:
            refuseToReplace();
            return finish(false);
        case WriteOutcome::Unfinished:
            findings.error("unfinished-commit", directoryOf(path), unfinishedCommitMessage());
            return finish(false);
        case WriteOutcome::Busy:
        case WriteOutcome::Failed:
            findings.error("write-failed", typed, verbatim(written.error));
            return finish(false);
    }
    // Sorted only now because writeSet was handed the findings too and may have added to them.
    findings.sortByRow();
    printFindings(findings, out);
    if (options.preview) printPreview(importer.preview(), out);
    printSummary(out, format(tr("%1$s: written in %2$s, %3$d questions"), typed.c_str(),
                             folder.path.c_str(), importer.questions()));
    return exitFine;
}

}  // namespace pekemaru::set_tool

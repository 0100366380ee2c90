/*
 * Lists a folder's sets with the result of checking each, then tells what the game will do with
 * the FILENAME.DAT there. listCommand takes the folder's lock, reads the set names and the current
 * set, and either hands them to listAsJson or writes the lines itself and ends with
 * reportCurrentSet. Errors in a set give exitProblems, warnings alone do not. A current set the
 * game cannot play from counts as a problem in the text report only; the JSON report judges just
 * the sets it lists.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/run_error.h"
#include "files/file_table.h"
#include "files/name_resolution.h"
#include "game/texts.h"
#include "messages.h"
#include "platform/codepage/cp932.h"
#include "report.h"
#include "set_names.h"
#include "set_tool.h"
#include "sets/set_check.h"
#include "sets/set_writer.h"
#include "sets/text_rules.h"

namespace pekemaru::set_tool {

namespace {

// FILENAME.DAT as the game's title screen reads it: its first line, or the error that
// ends the game there.
struct CurrentSet {
    // When this is set, `name` has stayed empty, so test it before comparing the name with
    // anything.
    std::optional<ErrorNumber> error;
    std::string name;
};

CurrentSet currentSet(const ToolFolder& folder) {
    FileTable files;
    CurrentSet current;
    try {
        files.open(inFolder(folder, std::string(texts::setNameFile)), FileMode::Input,
                   ShareMode::DenyNone, 1);
        current.name = files.readLine(1);
    } catch (const RunError& error) {
        // A RunError becomes part of the result instead of ending the listing; other exceptions
        // pass through.
        current.error = error.number;
    }
    // Reached after a failed read as well, so the file is closed on both paths.
    files.closeAll();
    return current;
}

std::string placeOf(const ToolFolder& folder) {
    return folder.path + (folder.playFolder ? tr(" (the play folder)") : "");
}

// A folder that is not there or cannot be read: what that means for the game.
int reportUnreadableFolder(const ToolFolder& folder, int reason, std::ostream& out) {
    // `reason` is an errno value. A missing play folder is the normal state before the first start
    // or import and gives exitFine; a missing folder that the user named is a problem.
    if (reason == ENOENT && folder.playFolder) {
        out << format(tr("%s: the play folder does not exist yet: the game makes it at its "
                         "first start, and \"pekemaru-set import\" makes it with the first set"),
                      folder.path.c_str())
            << '\n';
        return exitFine;
    }
    out << folder.path << ": " << tr("error") << ": "
        << (reason == ENOENT ? tr("there is no such folder")
                             : format(tr("the folder cannot be read: %s"), std::strerror(reason)))
        << '\n';
    return exitProblems;
}

// What the game does with the folder's FILENAME.DAT; false when it does not play from it.
bool reportCurrentSet(const ToolFolder& folder, std::ostream& out) {
    const CurrentSet current = currentSet(folder);
    // An empty optional equals no error number, so a FILENAME.DAT that was read falls through both
    // of these tests.
    if (current.error == errc::fileNotFound && folder.playFolder) {
        out << tr("no current set (FILENAME.DAT): the game's next start gives the folder the "
                  "sample set's")
            << '\n';
        return true;
    }
    // Left here are a folder given by the user that has no FILENAME.DAT, and a file from which no
    // name could be read.
    if (current.error) {
        const char* what = current.error == errc::fileNotFound
                               ? tr("there is no FILENAME.DAT, which names the current set")
                               : tr("FILENAME.DAT holds no set name");
        out << "! " << what << ": "
            << format(tr("the game stops at its title screen with run-time error %d; make a set "
                         "current with \"pekemaru-set import --current\""),
                      static_cast<int>(*current.error))
            << '\n';
        return false;
    }
    // Only for showing: the path below is built from the name's code page 932 bytes as they were
    // read.
    const std::string shownName = platform::cp932ToUtf8(current.name);
    if (checkSet(inFolder(folder, current.name)).set.loads) {
        out << format(tr("* the current set (FILENAME.DAT): %s"), shownName.c_str()) << '\n';
        return true;
    }
    out << format(tr("! the current set (FILENAME.DAT): %1$s does not load: when a game starts, "
                     "the game beeps, shows \"%2$s\" and asks for the name of a set"),
                  shownName.c_str(), platform::cp932ToUtf8(texts::fileNotFound).c_str())
        << '\n';
    const std::string_view name = current.name;
    // For "SAMPLE.Q" the last two characters are cut off and "SAMPLE" is suggested; with the added
    // extension the game would look for "SAMPLE.Q.Q". A name that is just ".Q" gets no hint, since
    // nothing would be left of it.
    if (name.size() > 2 && equalIgnoringCase(name.substr(name.size() - 2), ".Q")) {
        const std::string meant(name.substr(0, name.size() - 2));
        out << format(tr("  the name was typed with its extension: type %s at the set-name "
                         "prompt (F on the title screen); the game adds .Q itself"),
                      platform::cp932ToUtf8(meant).c_str())
            << '\n';
    }
    return false;
}

// For scripts: one object per set, {"set", "questions", "loads", "errors", "warnings",
// "current"}.
int listAsJson(const ToolFolder& folder, const std::vector<std::string>& sets,
               const CurrentSet& current, std::ostream& out) {
    bool problems = false;
    for (const std::string& name : sets) {
        const CheckResult result = checkSet(inFolder(folder, name));
        problems = problems || result.findings.errors() > 0;
        // Case is ignored, so "sample" in FILENAME.DAT marks the set SAMPLE as current.
        const bool isCurrent = !current.error && equalIgnoringCase(name, current.name);
        out << "{\"set\":" << jsonString(platform::cp932ToUtf8(name))
            << ",\"questions\":" << result.set.questions
            << ",\"loads\":" << (result.set.loads ? "true" : "false")
            << ",\"errors\":" << result.findings.errors()
            << ",\"warnings\":" << result.findings.warnings()
            << ",\"current\":" << (isCurrent ? "true" : "false") << "}\n";
    }
    return problems ? exitProblems : exitFine;
}

}  // namespace

int listCommand(const ToolFolder& folder, std::ostream& out) {
    struct stat status {};
    // Asked before the guard is made, so a missing folder is reported before a lock is sought in
    // it. The reason is read from errno, so no other call may come between the two.
    if (::stat(folder.path.c_str(), &status) != 0)
        return reportUnreadableFolder(folder, errno, out);
    // Lives until the function returns: the names, the checks and both readings of FILENAME.DAT
    // happen under the same lock.
    const FolderGuard guard(folder.path);  // the sets as a finished import left them
    const auto sets = setsInFolder(folder.path);
    if (!sets) return reportUnreadableFolder(folder, errno, out);

    const CurrentSet current = currentSet(folder);
    const std::string place = placeOf(folder);
    // Must come before the first line of text, so that the output holds nothing but JSON objects.
    if (reportFormat() == ReportFormat::Json) return listAsJson(folder, *sets, current, out);
    if (sets->empty()) {
        out << format(tr("no sets in %s (no .Q files)"), place.c_str()) << '\n';
    } else {
        out << format(tr("sets in %s:"), place.c_str()) << '\n';
    }
    bool problems = false;
    for (const std::string& name : *sets) {
        const CheckResult result = checkSet(inFolder(folder, name));
        const int errors = result.findings.errors();
        const int warnings = result.findings.warnings();
        problems = problems || errors > 0;
        const bool loads = result.set.loads;
        const bool isCurrent = !current.error && equalIgnoringCase(name, current.name);
        // "* " marks a current set that loads, "! " one that does not; the others get two spaces,
        // which keeps the names in one column.
        out << (isCurrent ? (loads ? "* " : "! ") : "  ") << platform::cp932ToUtf8(name) << "  "
            << format(tr("%1$d questions, %2$s, %3$d error(s), %4$d warning(s)"),
                      result.set.questions, loads ? tr("loads") : tr("does not load"), errors,
                      warnings)
            << '\n';
    }
    // Asked even when no sets were found: a folder given by the user with neither sets nor
    // FILENAME.DAT ends in exitProblems, while the play folder in that state ends in exitFine.
    if (!reportCurrentSet(folder, out)) problems = true;
    return problems ? exitProblems : exitFine;
}

}  // namespace pekemaru::set_tool

/*
 * Carries out the commands that make a set current or remove it. Both pass the typed name through
 * setName, which lets only a single plain name through, and hand the outcome of chooseSet or
 * removeSet to reportChoice, which words it and picks the exit status. Making a set current has
 * one more step in front: the set is loaded, and one that exists but does not load is refused.
 */
#include "files/name_resolution.h"
#include "messages.h"
#include "platform/codepage/cp932.h"
#include "report.h"
#include "set_tool.h"
#include "sets/set_check.h"
#include "sets/set_choice.h"

namespace pekemaru::set_tool {

namespace {

// The choice's outcome told: what was done, or the one problem that stopped it.
int reportChoice(const ToolFolder& folder, const std::string& typed, const std::string& name,
                 const SetChoice& choice, const std::string& done, std::ostream& out) {
    Findings findings;
    // Done and Missing return at once with their own report. The other outcomes leave one error in
    // findings and share the ending below, which adds that nothing changed.
    switch (choice.outcome) {
        case ChoiceOutcome::Done:
            printSummary(out, done);
            return exitFine;
        case ChoiceOutcome::Missing:
            return reportNoSuchSet(folder, typed, name, out);
        case ChoiceOutcome::Current:
            findings.error("current-set", typed,
                           Message{N_("this is the current set (FILENAME.DAT), which the game "
                                      "plays: make another set current first"),
                                   {}});
            break;
        case ChoiceOutcome::Unfinished:
            findings.error("unfinished-commit", folder.path, unfinishedCommitMessage());
            break;
        case ChoiceOutcome::Busy:
        case ChoiceOutcome::Failed:
            findings.error("write-failed", typed, verbatim(choice.error));
            break;
    }
    printFindings(findings, out);
    printSummary(out, format(tr("%s: nothing changed"), typed.c_str()));
    return exitProblems;
}

// The name as the file system has it, or nothing when the game cannot name a set so.
std::optional<std::string> setName(const std::string& typed, std::ostream& out) {
    const std::string name = fileSystemName(typed);
    const std::string_view base = lastComponentOf(name);
    // A name with a folder differs from its last component ("sub/RIKA" against "RIKA") and is
    // refused, so the commands cannot reach outside the chosen folder. An empty name is what
    // fileSystemName gives for characters it cannot encode.
    if (!name.empty() && base == name && !base.starts_with('.') &&
        name.find_first_of("*?") == std::string::npos) {
        return name;
    }
    Findings findings;
    findings.error("bad-set-name", typed,
                   Message{N_("not a set's name: give one name without a folder, not starting "
                              "with a dot, without * or ?, in characters of code page 932"),
                           {}});
    printFindings(findings, out);
    printSummary(out, format(tr("%s: nothing changed"), typed.c_str()));
    return std::nullopt;
}

}  // namespace

int useCommand(const ToolFolder& folder, const std::string& typed, std::ostream& out) {
    const auto name = setName(typed, out);
    if (!name) return exitProblems;
    const std::string path = inFolder(folder, *name);
    // A set that does not load would stop every game at its title screen.
    CheckResult result = checkSet(path);
    // A set that is not there passes this test, so that it is reported as missing, with close
    // names, and not by a list of load errors.
    if (!result.set.loads && setExists(path)) {
        placeInFiles(result.findings, result.set);
        printFindings(result.findings, out);
        printSummary(out, format(tr("%s: the set does not load, so it was not made current"),
                                 typed.c_str()));
        return exitProblems;
    }
    // The change is made while the arguments are evaluated; the success text is built regardless
    // and printed only for the outcome Done.
    return reportChoice(folder, typed, *name, chooseSet(path, FolderGuard::Wait::UntilFree),
                        format(tr("%s: now the current set (FILENAME.DAT)"), typed.c_str()), out);
}

// Unlike useCommand, this does not load the set first, so a broken set can be removed too.
int removeCommand(const ToolFolder& folder, const std::string& typed, std::ostream& out) {
    const auto name = setName(typed, out);
    if (!name) return exitProblems;
    return reportChoice(folder, typed, *name,
                        removeSet(inFolder(folder, *name), FolderGuard::Wait::UntilFree),
                        format(tr("%s: removed, all eight files"), typed.c_str()), out);
}

}  // namespace pekemaru::set_tool

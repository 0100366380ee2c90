/*
 * Checks one question set by name and turns what it finds into a report and an exit status. A
 * typed name in UTF-8 is first converted to code page 932, the form in which the set's files are
 * looked up, and converted back for printing. checkCommand takes the folder's guard before it
 * looks for any file, settles which set is meant, stops early when no file of it exists, and
 * otherwise loads it and prints the findings followed by one summary line. The other commands that
 * take a set name convert it with the same fileSystemName.
 */
#include "files/name_resolution.h"
#include "game/question_loading.h"
#include "messages.h"
#include "platform/codepage/cp932.h"
#include "report.h"
#include "set_names.h"
#include "set_tool.h"
#include "sets/set_check.h"
#include "sets/set_writer.h"
#include "sets/text_rules.h"

namespace pekemaru::set_tool {

// A name that is not UTF-8 is passed on byte for byte. An empty result means that there is no
// usable name, so callers have to test for it before building a path.
std::string fileSystemName(const std::string& typed) {
    if (!isUtf8(typed)) return typed;
    std::string name;
    std::string_view rest = typed;
    while (!rest.empty()) {
        const platform::Utf8Character c = platform::utf8Decode(rest);
        const std::string bytes = platform::encodeCp932(c.character);
        // One character without an encoding voids the whole name; leaving it out would silently
        // name another set.
        if (bytes.empty()) return {};
        name += bytes;
        rest.remove_prefix(static_cast<std::size_t>(c.length));
    }
    return name;
}

namespace {

// Whether any of the set's eight files is there, as the game finds files.
bool anySetFile(const std::string& name) {
    for (const std::string& file : setFileNames(name)) {
        if (existsAsGameFinds(file)) return true;
    }
    return false;
}

// The length must exceed 2, so ".Q" alone does not count: cutting the extension from it would
// leave no name.
bool endsInQuestionExtension(std::string_view name) {
    return name.size() > 2 && equalIgnoringCase(name.substr(name.size() - 2), ".Q");
}

// One problem of the name, told alone.
void reportNameError(std::ostream& out, const std::string& typed, const char* code,
                     std::string text) {
    Findings findings;
    findings.error(code, typed, verbatim(std::move(text)));
    printFindings(findings, out);
}

// No file of the set is in the folder: one line that says so, and the sets it may be.
int reportNoSuchSet(const ToolFolder& folder, const std::string& typed, const std::string& name,
                    std::ostream& out) {
    const std::string place = folder.path + (folder.playFolder ? tr(" (the play folder)") : "");
    const auto sets = setsInFolder(folder.path);
    // No value here means that the folder could not be listed, which gets its own code; a readable
    // folder without sets is an empty list and is handled at the end.
    if (!sets) {
        reportNameError(
            out, typed, "no-such-folder",
            format(tr("no set of this name: the folder %s does not exist or cannot be read"),
                   place.c_str()));
        return exitProblems;
    }
    reportNameError(out, typed, "no-such-set",
                    format(tr("no set of this name is in %s"), place.c_str()));
    const std::vector<std::string> close = closeNames(name, *sets);
    if (!close.empty()) {
        std::string names;
        for (const std::string& set : close)
            names += (names.empty() ? "" : ", ") + platform::cp932ToUtf8(set);
        printSummary(out, format(tr("  close names there: %s"), names.c_str()));
    } else if (sets->empty()) {
        printSummary(out, tr("  there are no sets there"));
    }
    return exitProblems;
}

}  // namespace

int checkCommand(const ToolFolder& folder, const std::string& typed, bool strict,
                 std::ostream& out) {
    std::string name = fileSystemName(typed);
    if (name.empty()) {
        reportNameError(out, typed, "bad-set-name",
                        tr("the name holds a character that code page 932 cannot hold, so the "
                           "game cannot name the set"));
        return exitProblems;
    }
    // A set that an interrupted import left half written is finished before it is read.
    const FolderGuard guard(directoryOf(inFolder(folder, name)));
    // "RIKA.Q" for the set RIKA, unless a set of that very name (RIKA.Q.Q) is there.
    Findings nameFindings;
    if (endsInQuestionExtension(name) && !anySetFile(inFolder(folder, name))) {
        // "RIKA.Q" shrinks from 6 bytes to 4. A dot is never half of a two-byte character in code
        // page 932, so the cut cannot split one.
        name.resize(name.size() - 2);
        nameFindings.warning(
            "name-with-extension", typed,
            Message{N_("the game adds the extensions itself: this is the set %1$s; type %1$s "
                       "at the game's set-name prompt"),
                    {platform::cp932ToUtf8(name)}});
    }
    // Taken after the extension is cut, so the report names the set that is really checked.
    const std::string shownName = platform::cp932ToUtf8(name);
    printFindings(nameFindings, out);
    // A name with * or ? is not told as missing but goes on to checkSet.
    if (name.find_first_of("*?") == std::string::npos && !anySetFile(inFolder(folder, name))) {
        return reportNoSuchSet(folder, shownName, name, out);
    }
    CheckResult result = checkSet(inFolder(folder, name));
    placeInFiles(result.findings, result.set);
    guard.reportLeftAlone(result.findings);
    // This error makes the command fail even if the files that are there happen to load.
    if (!guard.finished()) {
        result.findings.error("unfinished-commit", directoryOf(inFolder(folder, name)),
                              unfinishedCommitMessage());
    }
    printFindings(result.findings, out);
    const int errors = result.findings.errors();
    // The name's warning was printed above and is only counted here. "RIKA.Q" for an otherwise
    // faultless RIKA gives 1 warning: exitFine, or exitProblems with --strict.
    const int warnings = result.findings.warnings() + nameFindings.warnings();
    if (errors > 0) {
        printSummary(out, format(tr("%1$s: %2$d error(s), %3$d warning(s): the game does not "
                                    "load or play this set as it should"),
                                 shownName.c_str(), errors, warnings));
    } else {
        printSummary(out,
                     format(tr("%1$s: %2$d questions, %3$d warning(s): the set loads and plays"),
                            shownName.c_str(), static_cast<int>(result.set.rows.size()), warnings));
    }
    if (errors > 0 || (strict && warnings > 0)) return exitProblems;
    return exitFine;
}

}  // namespace pekemaru::set_tool

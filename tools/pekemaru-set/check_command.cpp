#include "files/name_resolution.h"
#include "messages.h"
#include "platform/codepage/cp932.h"
#include "set_check.h"
#include "set_tool.h"
#include "set_writer.h"
#include "text_rules.h"

namespace pekemaru::set_tool {

std::string fileSystemName(const std::string& typed) {
    if (!isUtf8(typed)) return typed;
    std::string name;
    std::string_view rest = typed;
    while (!rest.empty()) {
        const platform::Utf8Character c = platform::utf8Decode(rest);
        const std::string bytes = platform::encodeCp932(c.character);
        if (bytes.empty()) return {};
        name += bytes;
        rest.remove_prefix(static_cast<std::size_t>(c.length));
    }
    return name;
}

int checkCommand(const std::string& typed, std::ostream& out) {
    const std::string name = fileSystemName(typed);
    if (name.empty()) {
        out << typed << ": " << tr("error") << ": "
            << tr("the name holds a character that code page 932 cannot hold, so the game "
                  "cannot name the set")
            << '\n';
        return exitProblems;
    }
    CheckResult result;
    bool finished = true;
    {
        // A set that an interrupted import left half written is finished before it is read.
        const FolderGuard guard(directoryOf(name));
        finished = guard.finished();
        result = checkSet(name);
    }
    placeInFiles(result.findings, result.set);
    if (!finished) {
        result.findings.error("unfinished-commit", directoryOf(name), unfinishedCommitMessage());
    }
    result.findings.print(out);
    const int errors = result.findings.errors();
    const int warnings = result.findings.warnings();
    if (errors > 0) {
        out << format(tr("%1$s: %2$d error(s), %3$d warning(s): the game does not load or play "
                         "this set as it should"),
                      typed.c_str(), errors, warnings)
            << '\n';
    } else {
        out << format(tr("%1$s: %2$d questions, %3$d warning(s): the set loads and plays"),
                      typed.c_str(), static_cast<int>(result.set.rows.size()), warnings)
            << '\n';
    }
    return errors + warnings > 0 ? exitProblems : exitFine;
}

}  // namespace pekemaru::set_tool

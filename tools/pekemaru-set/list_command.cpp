#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "files/file_table.h"
#include "files/name_resolution.h"
#include "game/texts.h"
#include "messages.h"
#include "platform/codepage/cp932.h"
#include "set_check.h"
#include "set_tool.h"
#include "set_writer.h"

namespace pekemaru::set_tool {

namespace {

// The set the game will load: the first line of FILENAME.DAT, read as the game reads it.
std::string currentSet(const std::string& folder) {
    FileTable files;
    try {
        files.open(folder + "/" + std::string(texts::setNameFile), FileMode::Input,
                   ShareMode::DenyNone, 1);
        return files.readLine(1);
    } catch (const RunError&) {
        return {};
    }
}

}  // namespace

int listCommand(const std::string& typedFolder, std::ostream& out) {
    const std::string folder =
        fileSystemName(typedFolder).empty() ? typedFolder : fileSystemName(typedFolder);
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        out << typedFolder << ": " << tr("error") << ": " << tr("the folder cannot be read")
            << '\n';
        return exitProblems;
    }
    const FolderGuard guard(folder);  // the sets as a finished import left them
    // The sets are what the game lists: the names of the question files.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view file = entry->d_name;
        if (file.size() > 2 && matchesWildcard(texts::questionPattern, file)) {
            names.emplace_back(file.substr(0, file.size() - 2));
        }
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());

    const std::string current = currentSet(folder);
    bool problems = false;
    for (const std::string& name : names) {
        const CheckResult result = checkSet(folder + "/" + name);
        const int errors = result.findings.errors();
        const int warnings = result.findings.warnings();
        problems = problems || errors + warnings > 0;
        const bool loads = result.set.loads;
        out << (equalIgnoringCase(name, current) ? "* " : "  ") << platform::cp932ToUtf8(name)
            << "  "
            << format(tr("%1$d questions, %2$s, %3$d error(s), %4$d warning(s)"),
                      result.set.questions, loads ? tr("loads") : tr("does not load"), errors,
                      warnings)
            << '\n';
    }
    if (names.empty()) out << tr("no sets here (no .Q files)") << '\n';
    if (!current.empty()) {
        out << format(tr("* the current set (FILENAME.DAT): %s"),
                      platform::cp932ToUtf8(current).c_str())
            << '\n';
    }
    return problems ? exitProblems : exitFine;
}

}  // namespace pekemaru::set_tool

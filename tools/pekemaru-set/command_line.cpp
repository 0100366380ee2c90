/*
 * Reads the command line and runs the command it names. A first pass takes out the folder option
 * wherever it stands and leaves the rest in order, with the command in front; a second pass reads
 * that command's options and gathers its operands. Only then is the folder chosen and the command
 * called. A wrong command line is answered on the error stream with the usage and exitUsage, while
 * a folder with a problem is told on the output stream and ends in exitProblems.
 */
#include <cerrno>
#include <cstdlib>

#include "messages.h"
#include "report.h"
#include "set_tool.h"
#include "tool_folder.h"

namespace pekemaru::set_tool {

namespace {

constexpr const char* version = "6.0";

// The stream is a parameter because the usage goes to the output for --help and to the error
// stream after a usage error.
void printUsage(std::ostream& out) {
    out << tr(
        "usage: pekemaru-set [-C FOLDER] check [--strict] NAME\n"
        "       pekemaru-set [-C FOLDER] import [--force] [--ask N] [--current] TABLE NAME\n"
        "       pekemaru-set [-C FOLDER] export [--force] NAME TABLE\n"
        "       pekemaru-set list [FOLDER]\n"
        "       pekemaru-set --help | --version\n");
}

void printHelp(std::ostream& out) {
    printUsage(out);
    out << '\n'
        << tr("Checks, makes and lists the question sets of pekemaru.\n"
              "\n"
              "The sets are in the folder the game plays in: the play folder\n"
              "$XDG_DATA_HOME/pekemaru, or ~/.local/share/pekemaru when XDG_DATA_HOME is\n"
              "unset. An import into a play folder that does not exist yet sets it up as\n"
              "the game's first start does. Tables are found from the current folder.\n"
              "\n"
              "  -C, --folder FOLDER\n"
              "                work in FOLDER instead of the play folder (before or\n"
              "                after the command)\n"
              "  check NAME    load set NAME as the game does and report every problem,\n"
              "                with its file and line\n"
              "      --strict  count warnings as problems in the exit status\n"
              "  import TABLE NAME\n"
              "                make the eight files of set NAME from a table (CSV or TSV,\n"
              "                UTF-8 or Shift_JIS), one row per question: question,\n"
              "                choices 1 to 5, answer; every problem of the table is\n"
              "                told by row and column, and all eight files or none are\n"
              "                written\n"
              "      --force   replace an existing set of that name\n"
              "      --ask N   ask from the first N questions (default: all rows)\n"
              "      --current also make NAME the game's current set (FILENAME.DAT)\n"
              "  export NAME TABLE\n"
              "                write set NAME as a CSV table in UTF-8 for a spreadsheet\n"
              "                (TABLE - is standard output)\n"
              "      --force   replace an existing table\n"
              "  list [FOLDER] the sets of a folder (default: the play folder), whether\n"
              "                each loads, and the current set\n"
              "  --format=json the report as one JSON object per line, for scripts: one\n"
              "                per problem, or with list one per set\n"
              "      --preview with import and --format=json, also one object per\n"
              "                question as the set holds it\n"
              "\n"
              "Exit status: 0 done (warnings aside), 1 problems were found (for check\n"
              "--strict also warnings), 2 wrong command line.\n");
}

// A usage error: the reason and the usage on standard error.
int usageError(std::ostream& err, const std::string& reason) {
    err << "pekemaru-set: " << reason << '\n';
    printUsage(err);
    return exitUsage;
}

// Only digits are let through, so signs and spaces fail, and three of them at most keep atoi
// within range. "007" gives 7, while "0" and "101" are refused. In those last two cases count has
// already been overwritten, so a caller must not use it after false.
bool parseCount(const std::string& text, int& count) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 3) {
        return false;
    }
    count = std::atoi(text.c_str());
    return count >= 1 && count <= 100;
}

}  // namespace

int runSetTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // The format is one value for the whole process, so without this a second call would inherit
    // the JSON chosen by the first.
    setReportFormat(ReportFormat::Text);
    // The folder option may stand before or after the command.
    std::string folderGiven;
    bool folderSeen = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // The "--" is copied along with what follows it, because the second pass needs it to
            // see where the options end. In "check -- -C" the "-C" is therefore a set name.
            rest.insert(rest.end(), arguments.begin() + static_cast<long>(i), arguments.end());
            break;
        }
        std::string value;
        if (argument == "-C" || argument == "--folder") {
            if (i + 1 == arguments.size()) {
                return usageError(err, format(tr("%s needs a folder"), argument.c_str()));
            }
            // The next argument is taken whatever it looks like, even if it starts with a dash,
            // and the loop skips it.
            value = arguments[++i];
        } else if (argument.starts_with("--folder=")) {
            // 9 is the length of "--folder=".
            value = argument.substr(9);
        } else if (argument.starts_with("-C") && argument.size() > 2) {
            value = argument.substr(2);
        } else {
            rest.push_back(argument);
            continue;
        }
        // An empty value has to be refused here, since an empty folderGiven later tells
        // chooseFolder that no folder was given.
        if (value.empty()) return usageError(err, tr("-C needs a folder"));
        // The same folder may be repeated, but the comparison is by text: "-C a -C a" passes, "-C
        // a -C a/" does not.
        if (folderSeen && value != folderGiven) {
            return usageError(err, tr("give the folder only once"));
        }
        folderGiven = value;
        folderSeen = true;
    }
    if (rest.empty()) return usageError(err, tr("no command given"));
    const std::string& command = rest[0];
    // Help and version are recognised only in the command's place, and whatever follows them is
    // ignored. "check --help" ends as an unknown option.
    if (command == "--help" || command == "-h") {
        printHelp(out);
        return exitFine;
    }
    if (command == "--version") {
        out << "pekemaru-set (pekemaru) " << version << '\n';
        return exitFine;
    }

    bool force = false;
    bool strict = false;
    ImportOptions importOptions;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const std::string& argument = rest[i];
        const bool optionsAllowed = command == "import" || command == "export";
        if (argument == "--") {
            // Past the "--" everything is an operand, even words that look like options.
            operands.insert(operands.end(), rest.begin() + static_cast<long>(i) + 1, rest.end());
            break;
        }
        // A lone "-" is an operand, as export takes it for standard output; so is an empty
        // argument.
        if (argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--force" && optionsAllowed) {
            force = true;
        } else if (argument == "--strict" && command == "check") {
            strict = true;
        } else if (argument == "--format" || argument.starts_with("--format=")) {
            // Accepted with every command, and in force at once. If it is given twice, the last
            // one counts.
            std::string value;
            if (argument == "--format") {
                if (i + 1 == rest.size()) return usageError(err, tr("--format needs json or text"));
                value = rest[++i];
            } else {
                value = argument.substr(9);
            }
            if (value != "json" && value != "text") {
                return usageError(err, format(tr("--format %s: give json or text"), value.c_str()));
            }
            setReportFormat(value == "json" ? ReportFormat::Json : ReportFormat::Text);
        } else if (argument == "--preview" && command == "import") {
            importOptions.preview = true;
        } else if (argument == "--current" && command == "import") {
            importOptions.makeCurrent = true;
        } else if ((argument == "--ask" || argument.starts_with("--ask=")) && command == "import") {
            std::string value;
            if (argument == "--ask") {
                if (i + 1 == rest.size()) return usageError(err, tr("--ask needs a number"));
                value = rest[++i];
            } else {
                value = argument.substr(6);
            }
            // The number goes straight into the options; without --ask the default of
            // ImportOptions stays.
            if (!parseCount(value, importOptions.ask)) {
                return usageError(
                    err, format(tr("--ask %s: give a number from 1 to 100"), value.c_str()));
            }
        } else {
            // Options are judged before the command's name, so "foo --bar" is answered with the
            // unknown option and not the unknown command.
            return usageError(err, format(tr("unknown option %s"), argument.c_str()));
        }
    }
    // Kept in a variable of its own until here because export needs it as well, without the import
    // options.
    importOptions.force = force;

    // Both bounds are inclusive.
    auto operandCount = [&](std::size_t low, std::size_t high) {
        return operands.size() >= low && operands.size() <= high;
    };
    const bool known =
        command == "check" || command == "import" || command == "export" || command == "list";
    // Tested before chooseFolder, so a misspelt command is a usage error whatever the state of the
    // folder.
    if (!known) return usageError(err, format(tr("unknown command %s"), command.c_str()));
    if (command == "list") {
        if (!operandCount(0, 1)) return usageError(err, tr("list takes at most one folder"));
        // The operand of list is another way to give the folder, so it must agree with -C: "-C a
        // list a" passes, "-C a list b" does not.
        if (!operands.empty() && folderSeen && operands[0] != folderGiven) {
            return usageError(err, tr("give the folder only once"));
        }
        if (!operands.empty()) folderGiven = operands[0];
    }
    const ToolFolder folder = chooseFolder(folderGiven);
    // The other commands count their operands only after this, so a folder problem is told before
    // a wrong number of operands.
    if (!folder.problem.empty()) {
        out << "pekemaru-set: " << tr("error") << ": " << folder.problem << '\n';
        return exitProblems;
    }
    if (command == "check") {
        if (!operandCount(1, 1)) return usageError(err, tr("check takes one set name"));
        return checkCommand(folder, operands[0], strict, out);
    }
    if (command == "import") {
        if (!operandCount(2, 2)) return usageError(err, tr("import takes a table and a set name"));
        return importCommand(folder, operands[0], operands[1], importOptions, out);
    }
    if (command == "export") {
        if (!operandCount(2, 2)) return usageError(err, tr("export takes a set name and a table"));
        return exportCommand(folder, operands[0], operands[1], force, out);
    }
    // Only list can get here, because unknown commands were turned away above. A command added to
    // that test also needs its own branch before this line, or it would run list.
    return listCommand(folder, out);
}

}  // namespace pekemaru::set_tool

#include <cerrno>
#include <cstdlib>

#include "messages.h"
#include "set_tool.h"

namespace pekemaru::set_tool {

namespace {

constexpr const char* version = "6.0";

void printUsage(std::ostream& out) {
    out << tr(
        "usage: pekemaru-set check NAME\n"
        "       pekemaru-set import [--force] [--ask N] [--current] TABLE NAME\n"
        "       pekemaru-set export [--force] NAME TABLE\n"
        "       pekemaru-set list [FOLDER]\n"
        "       pekemaru-set --help | --version\n");
}

void printHelp(std::ostream& out) {
    printUsage(out);
    out << '\n'
        << tr("Checks, makes and lists the question sets of pekemaru.\n"
              "\n"
              "  check NAME    load set NAME as the game does and report every problem,\n"
              "                with its file and line\n"
              "  import TABLE NAME\n"
              "                make the eight files of set NAME from a table (CSV or TSV,\n"
              "                UTF-8 or Shift_JIS), one row per question: question,\n"
              "                choices 1 to 5, answer; all eight files or none are written\n"
              "      --force   replace an existing set of that name\n"
              "      --ask N   ask from the first N questions (default: all rows)\n"
              "      --current also make NAME the game's current set (FILENAME.DAT)\n"
              "  export NAME TABLE\n"
              "                write set NAME as a CSV table in UTF-8 for a spreadsheet\n"
              "      --force   replace an existing table\n"
              "  list [FOLDER] the sets of a folder (default: this one), whether each\n"
              "                loads, and the current set\n"
              "\n"
              "Exit status: 0 all is well, 1 problems were found, 2 wrong command line.\n");
}

// A usage error: the reason and the usage on standard error.
int usageError(std::ostream& err, const std::string& reason) {
    err << "pekemaru-set: " << reason << '\n';
    printUsage(err);
    return exitUsage;
}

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
    if (arguments.empty()) return usageError(err, tr("no command given"));
    const std::string& command = arguments[0];
    if (command == "--help" || command == "-h") {
        printHelp(out);
        return exitFine;
    }
    if (command == "--version") {
        out << "pekemaru-set (pekemaru) " << version << '\n';
        return exitFine;
    }

    bool force = false;
    ImportOptions importOptions;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool optionsAllowed = command == "import" || command == "export";
        if (argument == "--") {
            operands.insert(operands.end(), arguments.begin() + static_cast<long>(i) + 1,
                            arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--force" && optionsAllowed) {
            force = true;
        } else if (argument == "--current" && command == "import") {
            importOptions.makeCurrent = true;
        } else if ((argument == "--ask" || argument.starts_with("--ask=")) && command == "import") {
            std::string value;
            if (argument == "--ask") {
                if (i + 1 == arguments.size()) return usageError(err, tr("--ask needs a number"));
                value = arguments[++i];
            } else {
                value = argument.substr(6);
            }
            if (!parseCount(value, importOptions.ask)) {
                return usageError(
                    err, format(tr("--ask %s: give a number from 1 to 100"), value.c_str()));
            }
        } else {
            return usageError(err, format(tr("unknown option %s"), argument.c_str()));
        }
    }
    importOptions.force = force;

    auto operandCount = [&](std::size_t low, std::size_t high) {
        return operands.size() >= low && operands.size() <= high;
    };
    if (command == "check") {
        if (!operandCount(1, 1)) return usageError(err, tr("check takes one set name"));
        return checkCommand(operands[0], out);
    }
    if (command == "import") {
        if (!operandCount(2, 2)) return usageError(err, tr("import takes a table and a set name"));
        return importCommand(operands[0], operands[1], importOptions, out);
    }
    if (command == "export") {
        if (!operandCount(2, 2)) return usageError(err, tr("export takes a set name and a table"));
        return exportCommand(operands[0], operands[1], force, out);
    }
    if (command == "list") {
        if (!operandCount(0, 1)) return usageError(err, tr("list takes at most one folder"));
        return listCommand(operands.empty() ? "." : operands[0], out);
    }
    return usageError(err, format(tr("unknown command %s"), command.c_str()));
}

}  // namespace pekemaru::set_tool

/*
 * Decides from the command line what the game is to do: play, show help or the version, or report
 * a mistake. The general parser splits the arguments by the option table here, and the checks
 * after it settle which options may stand together, where the game is shown and which folder it
 * plays in. The first check that fails ends the reading. The usage and version texts are made here
 * too.
 */
#include "launch/game_command.h"

#include <array>
#include <string>
#include <string_view>

#include "launch/command_line.h"
#include "launch/note_language.h"

namespace pekemaru::launch {

namespace {

// readGameCommand asks for these options by the same literal names, so a name changed here must
// change there, and in the usage text if it is listed.
constexpr std::array<OptionDefinition, 6> gameOptions{{
    {"help", 'h'},
    {"version", 'V'},
    {"window"},
    {"terminal"},
    {"user-folder"},
    // Internal, for the classroom server: play over its socket. Not in the usage.
    {"web-fd", '\0', true},
}};

// The descriptor of --web-fd: a decimal number; -1 when it is none.
int descriptorNumber(const std::string& text) {
    // Nine digits at most: 999999999 still fits an int, so the sum below cannot overflow. A sign
    // or a space is refused as a non-digit.
    if (text.empty() || text.size() > 9) return -1;
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The first one given wins: "--web-fd=3 --web-fd=4" yields "3". An option that was not given
// yields an empty string, the same as one given with an empty value.
std::string optionValue(const ParsedArguments& parsed, std::string_view name) {
    for (const GivenOption& option : parsed.options) {
        if (option.name == name) return option.value;
    }
    return {};
}

}  // namespace

GameCommand readGameCommand(std::span<const std::string> arguments) {
    GameCommand command;
    const ParsedArguments parsed = parseArguments(arguments, gameOptions);
    // Fields set by earlier checks stay as they are, so only the action tells that the command is
    // not to be played. The text is formed before form and filling are moved from.
    const auto mistake = [&](std::string form, std::vector<std::string> filling = {}) {
        command.action = GameCommand::Action::Mistake;
        command.mistake = formText(form, filling);
        command.mistakeForm = std::move(form);
        command.mistakeArguments = std::move(filling);
        return command;
    };
    // Comes before the help check: "--help" beside an unknown option is reported as a mistake.
    if (!parsed.error.empty()) return mistake(parsed.errorForm, parsed.errorArguments);
    // Asking for help or the version is answered whatever else is given.
    if (parsed.has("help")) {
        command.action = GameCommand::Action::Help;
        return command;
    }
    if (parsed.has("version")) {
        command.action = GameCommand::Action::Version;
        return command;
    }
    if (parsed.has("window") && parsed.has("terminal")) {
        return mistake("'--window' and '--terminal' exclude each other");
    }
    if (parsed.has("web-fd")) {
        if (parsed.has("window") || parsed.has("terminal")) {
            return mistake("'--web-fd' excludes '--window' and '--terminal'");
        }
        command.webFd = descriptorNumber(optionValue(parsed, "web-fd"));
        // The -1 for unreadable text is caught here, so a command with the Web display always
        // holds a descriptor of 0 or more.
        if (command.webFd < 0) return mistake("'--web-fd' takes a descriptor number");
        command.display = Display::Web;
    }
    // The checks above leave at most one of the display options standing, so the order of these
    // lines does not matter; with none given the display stays Automatic.
    if (parsed.has("window")) command.display = Display::Window;
    if (parsed.has("terminal")) command.display = Display::Terminal;
    if (parsed.operands.size() > 1) return mistake("only one FOLDER can be given");
    // Without a FOLDER the game plays in the per-user play folder; --user-folder says so.
    command.userFolder = parsed.operands.empty();
    if (!parsed.operands.empty()) {
        if (parsed.has("user-folder")) {
            return mistake("'--user-folder' and a FOLDER exclude each other");
        }
        command.folder = parsed.operands.front();
        // enterPlayFolder takes an empty folder to mean the per-user one, so an empty operand,
        // such as an unset shell variable in quotes, has to stop here.
        if (command.folder.empty()) return mistake("the FOLDER is an empty name");
    }
    return command;
}

// The whole text is one message id: a changed character here no longer matches the catalogue's
// entry, and the usage then appears untranslated.
std::string gameUsageForm() {
    return "Usage: pekemaru [--window | --terminal] [FOLDER]\n"
           "Plays the quiz game %1$s in the play folder: its question sets, FILENAME.DAT\n"
           "naming the set in use, RANK.DAT and the sounds. Without FOLDER that is\n"
           "${XDG_DATA_HOME:-~/.local/share}/pekemaru, given the sample set and the sounds on\n"
           "first start (nothing is overwritten); 'pekemaru .' plays in the current folder.\n"
           "\n"
           "  --user-folder  play in the per-user play folder (the default)\n"
           "  --window       play in a window (needs a display)\n"
           "  --terminal     play in this text terminal (80 x 24 or larger)\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "Without --window or --terminal the game opens a window where a display is\n"
           "available and plays in the terminal otherwise. With NO_COLOR set the terminal\n"
           "shows the game in its own colours.\n";
}

// Fills in the English form directly, without a catalogue lookup.
std::string gameUsage() {
    return formText(gameUsageForm(), {gameName});
}

std::string gameVersion() {
    return std::string("pekemaru ") + PEKEMARU_VERSION + "\n";
}

}  // namespace pekemaru::launch

// The program's entry point: the command line, the play folder, the platform chosen for
// this run, then the quiz game on it; what the player should know is told on standard
// error once the display has been given back.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/quiz_game.h"
#include "launch/command_line.h"
#include "launch/entering.h"
#include "launch/game_command.h"
#include "launch/note_language.h"
#include "launch/play_folder.h"
#include "launch/told_problems.h"
#include "platform/codepage/cp932.h"
#include "platform/codepage/terminal_charset.h"
#include "platform/leak_suppressions.h"  // the window module's libraries, loaded late
#include "platform/open_platform.h"
#include "runtime/program.h"
#include "runtime/run_notes.h"
#include "runtime/startup_failure.h"

namespace {

using namespace pekemaru;

// How the platform layer tells of a failure before any backend exists.
constexpr StartupMessages startupMessages{platform::showStartupMessage,
                                          platform::showStartupReason};

void writeLine(std::FILE* stream, const std::string& line) {
    std::fputs((line + "\n").c_str(), stream);
}

platform::BackendChoice backendFor(launch::Display display) {
    switch (display) {
        case launch::Display::Window:
            return platform::BackendChoice::Window;
        case launch::Display::Terminal:
            return platform::BackendChoice::Terminal;
        case launch::Display::Web:
        case launch::Display::Automatic:
            break;
    }
    return platform::BackendChoice::Automatic;
}

// Why no backend could be had: the window's reason, the terminal's, or both.
std::string whyNoBackend(const platform::OpenProblems& problems) {
    if (!problems.web.empty()) return problems.web;
    if (problems.window.empty()) return problems.terminal;
    if (problems.terminal.empty()) return problems.window;
    return problems.window + ", and " + problems.terminal;
}

bool displayNamed() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// What is told on standard error after the game: in the player's language (through the
// program's catalogue) and in the locale's character set.
class NoteTeller {
  public:
    explicit NoteTeller(std::string program)
        : program_(std::move(program)), charset_(platform::terminalCodeset()) {
        launch::chooseNoteLanguage(charset_.codeset());
    }

    // A note whose form and arguments are code page 932.
    void tell(const RunNote& note, const std::filesystem::path& folder) {
        std::vector<std::string> arguments;
        for (const std::string& argument : note.arguments)
            arguments.push_back(charset_.fromCp932(argument));
        // Message ids are ASCII; a text that is not came whole from the game, untranslated.
        const bool ascii = std::all_of(note.text.begin(), note.text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::string line =
            launch::noteText(ascii ? note.text : charset_.fromCp932(note.text), arguments);
        if (note.file) {
            line += ": " + launch::noteText("%1$s %2$s in %3$s",
                                            {charset_.fromCp932(note.file->name),
                                             launch::noteText(fileProblemWords(note.file->error)),
                                             pathText(folder)});
        }
        tellLine(line);
    }

    // A note whose form is ASCII and whose arguments are UTF-8 (names of the system).
    void tell(const std::string& form, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> converted;
        for (const std::string& argument : arguments)
            converted.push_back(pathText(argument));
        tellLine(launch::noteText(form, converted));
    }

  private:
    std::string pathText(const std::filesystem::path& path) {
        if (charset_.isUtf8()) return path.string();
        return charset_.fromCp932(platform::utf8ToCp932(path.string()));
    }

    void tellLine(const std::string& line) { writeLine(stderr, program_ + ": " + line); }

    std::string program_;
    platform::TerminalCharset charset_;
};

// Whether the note is one told once while the machine stays as it is, and was told before.
bool toldBefore(const RunNote& note) {
    if (note.text != noAudioNote || !note.arguments.empty()) return false;
    const std::optional<std::filesystem::path> state =
        launch::audioProblemFile(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    return state && !launch::tellOnce(*state, note.text);
}

// The notes of the run, each naming the folder of the file it is about.
void tellNotes(NoteTeller& teller, const RunNotes& notes) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    bool told = false;
    for (const RunNote& note : notes.all()) {
        if (toldBefore(note)) continue;
        teller.tell(note, folder);
        told = true;
    }
    if (told && !launch::folderHolds(folder, "FILENAME.DAT")) {
        teller.tell(
            "the game plays in a folder holding FILENAME.DAT, which names its question set; "
            "'pekemaru' alone plays in a folder of your own with the sample set");
    }
}

int play(const launch::GameCommand& command, const std::string& program) {
    const launch::Entered entered = launch::enterPlayFolder(command, program);
    if (entered.exitStatus) return *entered.exitStatus;

    const std::string dialogTitle = program + ".EXE";
    platform::OpenProblems problems;
    std::unique_ptr<platform::Platform> platform =
        command.display == launch::Display::Web
            ? platform::openWebPlatform(command.webFd, problems)
            : platform::openPlatform(backendFor(command.display), program, problems);
    if (!platform) {
        const std::string cause = program + ": cannot start: " + whyNoBackend(problems);
        // A game for the classroom server has no display of its own to show a message
        // box on: its standard error goes to the server.
        if (command.display == launch::Display::Web) {
            writeLine(stderr, cause);
            return launch::exitFailure;
        }
        // The start-up message and its cause; the status tells launchers and scripts.
        reportStartupFailure(startupMessages, dialogTitle, StartupFailure::Other, cause);
        return launch::exitFailure;
    }
    RunNotes notes;
    ProgramOptions options;
    options.programName = program;
    options.notes = &notes;
    const int status = runProgram(*platform, runQuizGame, options);
    platform.reset();  // the terminal is given back before anything is told

    NoteTeller teller(program);
    for (const std::string& note : entered.notes)
        teller.tell("%1$s", {note});
    if (!problems.window.empty() && displayNamed()) {
        teller.tell("played in the terminal: %1$s", {problems.window});
    }
    tellNotes(teller, notes);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = platform::programTitle(argc > 0 ? argv[0] : nullptr);
    const launch::GameCommand command = launch::readGameCommand(launch::argumentsOf(argc, argv));
    // The program's own words in the player's language and the locale's character set.
    const auto inPlayersWords = [] { launch::chooseNoteLanguage(platform::terminalCodeset()); };
    switch (command.action) {
        case launch::GameCommand::Action::Help:
            inPlayersWords();
            std::fputs(launch::noteText(launch::gameUsageForm(), {launch::gameName}).c_str(),
                       stdout);
            return 0;
        case launch::GameCommand::Action::Version:
            std::fputs(launch::gameVersion().c_str(), stdout);
            return 0;
        case launch::GameCommand::Action::Mistake:
            inPlayersWords();
            writeLine(stderr, program + ": " +
                                  launch::noteText(command.mistakeForm, command.mistakeArguments));
            writeLine(stderr, launch::noteText(launch::helpHintForm, {program}));
            return launch::exitUsage;
        case launch::GameCommand::Action::Play:
            break;
    }
    try {
        return play(command, program);
    } catch (const std::bad_alloc&) {
        reportStartupFailure(startupMessages, program + ".EXE", StartupFailure::OutOfMemory,
                             program + ": cannot start: out of memory");
        return launch::exitFailure;
    }
}

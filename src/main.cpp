// The program's entry point: the command line, the play folder, the platform chosen for
// this run, then the quiz game on it; what the player should know is told on standard
// error once the display has been given back.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/quiz_game.h"
#include "launch/command_line.h"
#include "launch/entering.h"
#include "launch/game_command.h"
#include "launch/play_folder.h"
#include "platform/codepage/cp932.h"
#include "platform/open_platform.h"
#include "runtime/program.h"
#include "runtime/run_notes.h"
#include "runtime/startup_failure.h"

namespace {

using namespace pekemaru;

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

// The notes of the run, each naming the folder of the file it is about.
void tellNotes(const std::string& program, const RunNotes& notes) {
    if (notes.empty()) return;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    for (const RunNote& note : notes.all()) {
        std::string line = program + ": " + platform::cp932ToUtf8(note.text);
        if (note.file) {
            line += ": " + platform::cp932ToUtf8(note.file->name) + " " +
                    fileProblemWords(note.file->error) + " in " + folder.string();
        }
        writeLine(stderr, line);
    }
    if (!launch::folderHolds(folder, "FILENAME.DAT")) {
        writeLine(stderr, program +
                              ": the game plays in a folder holding FILENAME.DAT, which names its "
                              "question set; 'pekemaru --user-folder' plays in a folder of "
                              "your own with the sample set");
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
            return 0;
        }
        // The start-up message, its cause, then the exit with 0.
        reportStartupFailure(nullptr, dialogTitle, StartupFailure::Other, cause);
        return 0;
    }
    RunNotes notes;
    ProgramOptions options;
    options.programName = program;
    options.notes = &notes;
    const int status = runProgram(*platform, runQuizGame, options);
    platform.reset();  // the terminal is given back before anything is told

    for (const std::string& note : entered.notes)
        writeLine(stderr, program + ": " + note);
    if (!problems.window.empty() && displayNamed()) {
        writeLine(stderr, program + ": played in the terminal: " + problems.window);
    }
    tellNotes(program, notes);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = platform::programTitle(argc > 0 ? argv[0] : nullptr);
    const launch::GameCommand command = launch::readGameCommand(launch::argumentsOf(argc, argv));
    switch (command.action) {
        case launch::GameCommand::Action::Help:
            std::fputs(launch::gameUsage().c_str(), stdout);
            return 0;
        case launch::GameCommand::Action::Version:
            std::fputs(launch::gameVersion().c_str(), stdout);
            return 0;
        case launch::GameCommand::Action::Mistake:
            writeLine(stderr, program + ": " + command.mistake);
            std::fputs(launch::gameUsage().c_str(), stderr);
            return launch::exitUsage;
        case launch::GameCommand::Action::Play:
            break;
    }
    try {
        return play(command, program);
    } catch (const std::bad_alloc&) {
        reportStartupFailure(nullptr, program + ".EXE", StartupFailure::Other,
                             program + ": cannot start: out of memory");
        return 0;
    }
}

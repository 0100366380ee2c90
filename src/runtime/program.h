#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "runtime/services.h"

namespace pekemaru {

// What program start may be told instead of what it finds out itself.
struct ProgramOptions {
    // The program file's base name, used for dialog titles (with ".EXE"); empty: the name
    // of the running executable.
    std::string programName;
    // The error-text catalogue; empty: the one installed with the executable
    // (<prefix>/share/locale/ja/LC_MESSAGES/pekemaru.mo beside <prefix>/bin).
    std::string catalogPath;
    // Where the run's notes for standard error go; nullptr: they are dropped.
    RunNotes* notes = nullptr;
};

// The base name of the running executable, used for dialog titles.
std::string programBaseName();

// Program start: opens the console (a failure shows the start-up message, writes its
// cause on standard error and gives 0),
// prepares the services, runs `game`, and runs the end sequence for every way the game
// ends: its return, RunControl::endProgram, the window closed, a break (break report),
// an error that reaches here (error report). Gives the exit status.
int runProgram(platform::Platform& platform, const std::function<void(Services&)>& game,
               const ProgramOptions& options = {});

}  // namespace pekemaru

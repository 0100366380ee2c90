// The program's entry point: the platform chosen for this run, then the quiz game on it.

#include <cstdio>
#include <memory>
#include <string>

#include "base/end_notices.h"
#include "game/quiz_game.h"
#include "platform/open_platform.h"
#include "runtime/program.h"
#include "runtime/startup_failure.h"

int main(int argc, char** argv) {
    using namespace pekemaru;
    ProgramOptions options;
    options.programName = platform::programTitle(argc > 0 ? argv[0] : nullptr);
    std::unique_ptr<platform::Platform> platform = platform::openPlatform(argc, argv);
    if (!platform) {
        // Neither a window nor a terminal: the start-up message, then the exit with 0.
        reportStartupFailure(nullptr, options.programName + ".EXE", StartupFailure::Other);
        return 0;
    }
    const int status = runProgram(*platform, runQuizGame, options);
    platform.reset();  // the terminal is given back before anything more is said
    for (const std::string& line : takeEndNotices())
        std::fprintf(stderr, "%s\n", line.c_str());
    return status;
}

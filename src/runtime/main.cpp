// The program's entry point: the platform chosen for this run, then the quiz game on it.

#include <memory>

#include "game/quiz_game.h"
#include "platform/open_platform.h"
#include "runtime/program.h"
#include "runtime/startup_failure.h"

int main(int argc, char** argv) {
    using namespace pekemaru;
    std::unique_ptr<platform::Platform> platform = platform::openPlatform(argc, argv);
    if (!platform) {
        reportStartupFailure(nullptr, programBaseName() + ".EXE", StartupFailure::Other);
        return 0;
    }
    return runProgram(*platform, runQuizGame);
}

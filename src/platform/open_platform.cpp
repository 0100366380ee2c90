#include "platform/open_platform.h"

#include <cstdlib>
#include <string_view>

#include "platform/terminal/backend.h"
#include "platform/window/backend.h"

namespace pekemaru::platform {

namespace {

enum class Choice { Automatic, Window, Terminal };

Choice choiceFrom(int argc, char** argv) {
    Choice choice = Choice::Automatic;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--window") choice = Choice::Window;
        if (argument == "--terminal") choice = Choice::Terminal;
    }
    return choice;
}

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

void setFailure(std::string* failure, std::string reason) {
    if (failure != nullptr) *failure = std::move(reason);
}

}  // namespace

std::unique_ptr<Platform> openPlatform(int argc, char** argv, std::string* failure) {
    const Choice choice = choiceFrom(argc, argv);
    std::string windowFailure;
    if (choice != Choice::Terminal) {
        WindowPlatform::Options options;
        options.title = programTitle(argc > 0 ? argv[0] : nullptr);
        // For tests and measurements: the cell size and font on standard error.
        options.reportCell = environmentSet("PEKEMARU_REPORT_CELL");
        if (std::unique_ptr<WindowPlatform> window = WindowPlatform::open(options, windowFailure))
            return window;
        if (choice == Choice::Window) {
            setFailure(failure, windowFailure);
            return nullptr;
        }
    }
    if (!terminalAvailable()) {
        setFailure(failure, choice == Choice::Terminal
                                ? "standard input and output are not a terminal"
                                : windowFailure + "; standard input and output are not a terminal");
        return nullptr;
    }
    std::unique_ptr<Platform> terminal = openTerminalPlatform();
    if (!terminal) setFailure(failure, "the terminal cannot be used");
    return terminal;
}

}  // namespace pekemaru::platform

/*
 * Chooses and creates the backend for a run. openPlatform tries the window first unless the
 * terminal was asked for, and falls back to the terminal only for Automatic; the reason the window
 * failed stays in `problems`. openWebPlatform checks the descriptor it is given before building a
 * backend on it.
 */
#include "platform/open_platform.h"

#include <sys/socket.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/loaded_modules.h"
#include "platform/terminal/backend.h"
#include "platform/web/backend.h"

namespace pekemaru::platform {

namespace {

// Empty and "0" count as unset: "1" turns the option on, and so does "00".
bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace

std::unique_ptr<Platform> openPlatform(BackendChoice choice, const std::string& title,
                                       OpenProblems& problems) {
    if (choice != BackendChoice::Terminal) {
        // Without a display the window module is not loaded: it could only fail.
        if (namedDisplays().empty()) {
            problems.window = noDisplay;
        } else if (const WindowLibrary* window = windowModule(problems.window)) {
            // For tests and measurements: the cell size and font on standard error.
            const bool reportCell = environmentSet("PEKEMARU_REPORT_CELL");
            if (std::unique_ptr<Platform> opened = window->open(title, reportCell, problems.window))
                return opened;
        }
        if (choice == BackendChoice::Window) return nullptr;
    }
    // audioModule is passed uncalled, so choosing the terminal does not itself load the audio
    // module.
    return openTerminalPlatform(audioModule, problems.terminal);
}

std::unique_ptr<Platform> openWebPlatform(int fd, OpenProblems& problems) {
    int type = 0;
    socklen_t length = sizeof type;
    // getsockopt fails on a closed descriptor or one that is no socket; a stream socket passes
    // that call but is refused by its type.
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET) {
        problems.web = "descriptor " + std::to_string(fd) + " is no packet socket";
        return nullptr;
    }
    WebOptions options;
    options.fd = fd;
    return std::make_unique<WebPlatform>(std::move(options));
}

}  // namespace pekemaru::platform

/*
 * Runs the program under test as a child process and observes it from outside, through the X
 * server and the file that catches its standard error. startProgram forks the child; waitForWindow
 * then polls by way of eventually until the window exists and reportedCell finds the size, so both
 * need the same errors file. That cell size lets anyPixel turn columns and rows into pixels.
 */
#include "support/window_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/time_scale.h"

namespace pekemaru::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool eventually(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const Clock::time_point end = Clock::now() + scaled(limit);
    while (!ready()) {
        // Checked only after a failed look, so `ready` runs at least once even with a zero limit.
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

pid_t startProgram(const std::string& program, const fs::path& folder, const fs::path& errors,
                   const std::vector<std::string>& environment) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Comes before the open and the exec, so relative `errors` and `program` paths resolve against
    // `folder`.
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 2);
    setenv("PEKEMARU_REPORT_CELL", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Applied last, so the caller's entries override the two settings above.
    for (const std::string& variable : environment) {
        const std::size_t equals = variable.find('=');
        if (equals == std::string::npos)
            unsetenv(variable.c_str());
        else
            setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 1);
    }
    execl(program.c_str(), "pekemaru", ".", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
}

KillOnExit::~KillOnExit() {
    // Once the child has been reaped its pid may be reused, so `done` must be set by then.
    if (done) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::optional<Cell> reportedCell(const fs::path& errors) {
    // Libraries may have said something before (libdecor without plugins on Wayland).
    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        Cell cell;
        char times = 0;
        // For "cell 8x16" the width stops at the 'x', `times` takes it, and 16 is the height.
        if (words >> word && word == "cell" && words >> cell.width >> times >> cell.height &&
            times == 'x')
            return cell;
    }
    return std::nullopt;
}

bool anyPixel(const Capture& capture, Cell cell, int column, int row, int cells,
              const std::function<bool(std::uint32_t)>& test) {
    // With 8x16 cells, column 2, row 1 and 3 cells cover x 16 to 39 and y 16 to 31; Capture::at
    // checks no bounds, so these must lie inside the capture.
    for (int y = row * cell.height; y < (row + 1) * cell.height; ++y)
        for (int x = column * cell.width; x < (column + cells) * cell.width; ++x)
            if (test(capture.at(x, y))) return true;
    return false;
}

std::optional<ShownWindow> waitForWindow(X11Session& x11, const fs::path& errors) {
    std::optional<Window> window;
    std::optional<Cell> cell;
    const bool shown = eventually(
        [&] {
            window = x11.findWindow("pekemaru");
            cell = reportedCell(errors);
            return window && cell;
        },
        std::chrono::seconds(30));
    if (!shown) return std::nullopt;
    return ShownWindow{*window, *cell};
}

}  // namespace pekemaru::testing

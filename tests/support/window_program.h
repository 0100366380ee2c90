#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/x11_session.h"

namespace pekemaru::testing {

// The variable's value, or nullptr when it is unset or empty.
const char* environment(const char* name);

// Waits for `ready` to hold, looking again every few milliseconds; false when it has not
// come true within `limit` (the program is then broken, not slow: the limit is generous).
bool eventually(const std::function<bool()>& ready, std::chrono::seconds limit);

// The program, started in `folder` with standard error going to `errors` and with its
// cell size reported there; `environment` holds variables to set ("NAME=value") and to
// unset ("NAME").
pid_t startProgram(const std::string& program, const std::filesystem::path& folder,
                   const std::filesystem::path& errors,
                   const std::vector<std::string>& environment = {});

// Kills the program and reaps it when the test ends before the program has exited.
struct KillOnExit {
    pid_t pid;
    bool done = false;
    ~KillOnExit();
};

// One character cell of the window, in pixels.
struct Cell {
    int width = 0;
    int height = 0;
};

// "cell 8x16 font 16 px ..." on a line of the program's standard error.
std::optional<Cell> reportedCell(const std::filesystem::path& errors);

// Whether some pixel of the cells [column, column + cells) of `row` passes `test`.
bool anyPixel(const Capture& capture, Cell cell, int column, int row, int cells,
              const std::function<bool(std::uint32_t)>& test);

struct ShownWindow {
    Window window = 0;
    Cell cell;
};

// The program's window, once it is shown and the program has reported its cell size.
std::optional<ShownWindow> waitForWindow(X11Session& x11, const std::filesystem::path& errors);

}  // namespace pekemaru::testing

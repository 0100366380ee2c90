// Takes the README's screenshot: the real program in a window on the X server of
// DISPLAY, past the title screen to the first question, saved as PNG.
//
//   window_screenshot PROGRAM DATA_FOLDER OUTPUT.png
//
// Run by docs/make-screenshot on a virtual X server (tests/support/virtual-x).

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/headless/png_writer.h"
#include "support/window_program.h"

namespace {

namespace fs = std::filesystem;
using namespace pekemaru::testing;

bool inked(const Capture& shot, Cell cell, int column, int row) {
    return anyPixel(shot, cell, column, row, 1, [](std::uint32_t p) { return (p >> 16) >= 64; });
}

int fail(const char* what) {
    std::fprintf(stderr, "window_screenshot: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: window_screenshot PROGRAM DATA_FOLDER OUTPUT.png");
    X11Session x11;
    if (!x11.connected()) return fail("no X display");
    if (std::system("setxkbmap us") != 0) return fail("setxkbmap failed");

    const fs::path folder =
        fs::temp_directory_path() / ("pekemaru-shot-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The files only: the data folder also holds the classroom's page, a folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[2])) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    const pid_t pid = startProgram(argv[1], folder, folder / "stderr.txt");
    KillOnExit guard{pid};

    const std::optional<ShownWindow> shown = waitForWindow(x11, folder / "stderr.txt");
    if (!shown) return fail("the window did not appear");
    const auto seconds = std::chrono::seconds(30);
    Capture shot;
    // The title screen's "HIT ANY KEY", then a key and the first question's score panel.
    if (!eventually([&] { return inked(shot = x11.capture(shown->window), shown->cell, 32, 14); },
                    seconds))
        return fail("the title screen did not appear");
    const std::string id = std::to_string(shown->window);
    if (std::system(("xdotool windowfocus --sync " + id + " key space").c_str()) != 0)
        return fail("xdotool failed");
    if (!eventually([&] { return inked(shot = x11.capture(shown->window), shown->cell, 3, 20); },
                    seconds))
        return fail("the first question did not appear");
    // The last rows may still be drawing: take the picture once it stays the same.
    for (Capture previous; previous.pixels != shot.pixels;) {
        previous = shot;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        shot = x11.capture(shown->window);
    }
    if (!pekemaru::platform::writePng(argv[3], shot.pixels.data(), shot.width, shot.height,
                                      shot.width * 4))
        return fail("the PNG file cannot be written");
    fs::remove_all(folder);
    return 0;
}

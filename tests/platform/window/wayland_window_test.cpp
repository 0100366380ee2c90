// The real program in a window on a real Wayland compositor (weston, drawing its output
// into a window of the test's virtual X server), with SDL's Wayland driver and no X
// display: it opens, draws, takes single keys and line input, and ends; on a HiDPI
// output (scale 2) the compositor shows it twice as large. Skipped where weston is
// missing or cannot start.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/png_writer.h"
#include "support/game_screen.h"
#include "support/weston_session.h"
#include "support/window_program.h"
#include "support/window_set.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

int xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str());
}

// The pixel in the middle of each `factor` x `factor` block: a window scaled up by
// `factor`, at its own size. (The compositor filters what it scales: pixels next to ink
// are blended, so only bold features can be told this way.)
Capture downscaled(const Capture& capture, int factor) {
    if (factor == 1) return capture;
    Capture small;
    small.width = capture.width / factor;
    small.height = capture.height / factor;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            small.pixels.push_back(capture.at(x * factor + factor / 2, y * factor + factor / 2));
    return small;
}

// Weston on an output of `scale`, and the program on it, in a folder of two sets: WINDOW,
// which FILENAME.DAT names, and MADO, the same questions.
class WaylandWindow : public ::testing::Test {
  protected:
    // Starts weston and the program, with the variables `extra` besides weston's.
    void start(int scale, const std::vector<std::string>& extra = {}) {
        scale_ = scale;
        program_ = environment("PEKEMARU_PROGRAM");
        if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program_ == nullptr)
            GTEST_SKIP() << "runs through CTest on a virtual X server";
        if (environment("PEKEMARU_WESTON") == nullptr)
            GTEST_SKIP() << "weston is not installed (Debian package weston)";
        ASSERT_TRUE(x11_.connected());
        ASSERT_EQ(std::system("setxkbmap us"), 0);

        folder_ = fs::path(::testing::TempDir()) /
                  ("pekemaru-wayland-" + std::to_string(scale) + "-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        play_ = folder_ / "play";
        errors_ = folder_ / "stderr.txt";
        fs::create_directories(play_);
        writeTwoWindowSets(play_);

        weston_ = std::make_unique<WestonSession>(
            x11_, folder_, WestonSession::Options{.width = 800, .height = 480, .scale = scale});
        if (!weston_->started()) GTEST_SKIP() << "weston cannot start here: " << weston_->failure();

        std::vector<std::string> variables = weston_->clientEnvironment();
        // SDL's Wayland driver, libdecor and the GL stack they load keep (and unload with
        // their modules) memory the leak checker of sanitized builds reports; none of it
        // is ours to free.
        variables.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
        variables.insert(variables.end(), extra.begin(), extra.end());
        pid_ = startProgram(program_, play_, errors_, variables);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(eventually(
            [&] {
                cell_ = reportedCell(errors_);
                return cell_.has_value() || ended();
            },
            std::chrono::seconds(30)));
    }
    void startWindow(int scale) {
        start(scale);
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(cell_) << "the program ended without a window: " << readBytes(errors_);
    }

    void TearDown() override {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        weston_.reset();
        if (!HasFailure()) fs::remove_all(folder_);
    }

    bool ended() {
        if (!ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        return ended_;
    }

    // Waits for the program's window to show, at the grid's size times the output's scale,
    // a screen of which `is` holds; the window is where its dark green background is.
    bool waitFor(const char* what, bool (Screen::*is)() const) {
        const bool seen = eventually(
            [&] {
                shot_ = x11_.capture(weston_->output());
                const Box box = boxOf(shot_, darkGreen);
                if (box.width != 80 * cell_->width * scale_ ||
                    box.height != 24 * cell_->height * scale_)
                    return false;
                const Capture window = downscaled(crop(shot_, box), scale_);
                return (Screen(window, *cell_).*is)();
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(seen) << "the " << what << " did not appear; the output is in "
                          << saveShot(what);
        return seen;
    }

    // Saves the last capture of the output as PNG; returns where.
    std::string saveShot(std::string what) const {
        std::replace(what.begin(), what.end(), ' ', '-');
        const char* shots = environment("PEKEMARU_SCREENSHOT_DIR");
        const std::string png = std::string(shots != nullptr ? shots : folder_.c_str()) +
                                "/wayland-" + std::to_string(scale_) + "-" + what + ".png";
        platform::writePng(png, shot_.pixels.data(), shot_.width, shot_.height, shot_.width * 4);
        return png;
    }

    // Keys go to weston's window, which has the X focus, and on to its focused client.
    void type(const std::string& keys) { ASSERT_EQ(xdotool(keys), 0); }

    void expectEndsWithStatus(int status, const char* after) {
        ASSERT_TRUE(eventually([&] { return ended(); }, std::chrono::seconds(30)))
            << after << " did not end the program";
        ASSERT_TRUE(WIFEXITED(status_)) << status_;
        EXPECT_EQ(WEXITSTATUS(status_), status);
    }

    X11Session x11_;
    const char* program_ = nullptr;
    int scale_ = 1;
    fs::path folder_;
    fs::path play_;
    fs::path errors_;
    std::unique_ptr<WestonSession> weston_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    std::optional<Cell> cell_;
    Capture shot_;
};

// Keys typed into weston's window reach the program, the focused client: the title's F,
// the set's name at the prompt (line input: SDL's text events), the title's space and
// an answer; SIGTERM ends it.
TEST_F(WaylandWindow, PlaysFromTheTitleThroughSetNameEntryToAnAnswer) {
    startWindow(1);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(waitFor("title screen", &Screen::title));
    RecordProperty("screenshot", saveShot("title"));
    type("key f");
    ASSERT_TRUE(waitFor("set-name prompt", &Screen::setNamePrompt));
    type("type --delay 30 MADO");
    type("key Return");
    ASSERT_TRUE(waitFor("title screen after the set-name entry", &Screen::title));
    EXPECT_EQ(readBytes(play_ / "FILENAME.DAT"), "MADO\r\n\x1a");

    type("key space");
    ASSERT_TRUE(waitFor("question", &Screen::questionWaiting));
    type("key 2");
    ASSERT_TRUE(waitFor("wrong answer's mark", &Screen::wrongFeedback));
    kill(pid_, SIGTERM);
    expectEndsWithStatus(0, "SIGTERM");
}

// On an output of scale 2 the window shows at twice the grid's size, and Q at the title
// ends the program.
TEST_F(WaylandWindow, OnAHiDpiOutputShowsTwiceAsLargeAndQuitsOnQ) {
    startWindow(2);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(waitFor("title screen", &Screen::title));
    RecordProperty("screenshot", saveShot("title"));
    type("key q");
    expectEndsWithStatus(0, "Q");
}

// Where the window gets no surface to draw in (SDL's Wayland driver with the framebuffer
// hint forced off), no invisible game runs: the start-up reason says why, and never that
// memory ran out. SDL would show the start-up message's box, which has no window to
// belong to, through zenity where it is installed, and wait for a click: the program is
// given a PATH without it (the box itself is tested on X11, dismissed).
TEST_F(WaylandWindow, WithoutASurfaceTheStartUpReasonSaysSo) {
    const fs::path noDialogs =
        fs::path(::testing::TempDir()) / ("pekemaru-no-dialogs-" + std::to_string(getpid()));
    fs::create_directories(noDialogs);
    start(1, {"SDL_FRAMEBUFFER_ACCELERATION=0", "PATH=" + noDialogs.string()});
    fs::remove_all(noDialogs);
    if (IsSkipped() || HasFatalFailure()) return;
    expectEndsWithStatus(1, "the missing surface");  // a start-up failure
    EXPECT_FALSE(cell_) << "a window was reported";
    const std::string told = readBytes(errors_);
    EXPECT_NE(told.find("pekemaru: cannot start: the window has no surface to draw in (SDL "
                        "video driver wayland)"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("メモリが足りません"), std::string::npos) << told;
}

}  // namespace
}  // namespace pekemaru::testing

// One whole game of the real program in a real window on a virtual X server, typed with
// xdotool, ending with the ranking file it should write. Run by CTest on a virtual X server;
// skipped elsewhere.
//
// The test reads the window's pixels to know which screen is shown, and types only what
// that screen waits for. Every answer of the fixture set is 1 and the test always answers
// 2, so the final score is 0 whatever the questions drawn and the multiplier, and it
// takes place 1 of the default ranking.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/codepage/cp932.h"
#include "support/game_screen.h"
#include "support/window_program.h"
#include "support/window_set.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

int xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str());
}

TEST(RealWindowGame, AWholeGameTypedWithXdotoolWritesTheRanking) {
    const char* program = environment("PEKEMARU_PROGRAM");
    if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    X11Session x11;
    ASSERT_TRUE(x11.connected());
    ASSERT_EQ(std::system("setxkbmap us"), 0);

    const fs::path folder =
        fs::path(::testing::TempDir()) / ("pekemaru-game-window-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeWindowSet(folder);
    const fs::path errors = folder / "stderr.txt";
    const pid_t pid = startProgram(program, folder, errors);
    ASSERT_GT(pid, 0);
    int status = -1;
    KillOnExit guard{pid};

    const std::optional<ShownWindow> shown = waitForWindow(x11, errors);
    ASSERT_TRUE(shown) << "no window titled pekemaru, or no cell size reported";
    const Window window = shown->window;
    const Cell cell = shown->cell;
    const std::string id = std::to_string(window);

    Capture shot;
    // Waits until the window shows a screen of which `is` holds.
    const auto waitFor = [&](const char* what, bool (Screen::*is)() const) {
        const bool seen = eventually(
            [&] {
                shot = x11.capture(window);
                return shot.width == 80 * cell.width && (Screen(shot, cell).*is)();
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(seen) << "the " << what << " did not appear";
        return seen;
    };
    // A key for a screen that empties the keyboard first: typed again while the screen
    // stays, in case it came before the emptying. How many times it was typed (0 when
    // the screen stayed): when the program was only slow to redraw, those after the
    // first reach the next screen.
    const auto keyUntilGone = [&](const char* key, bool (Screen::*is)() const) {
        int typed = 0;
        const bool gone = eventually(
            [&] {
                xdotool(std::string("key ") + key);
                ++typed;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                shot = x11.capture(window);
                return !(Screen(shot, cell).*is)();
            },
            std::chrono::seconds(30));
        return gone ? typed : 0;
    };

    ASSERT_TRUE(waitFor("title screen", &Screen::title));
    ASSERT_EQ(xdotool("windowfocus --sync " + id), 0);
    ASSERT_EQ(xdotool("key space"), 0);
    for (int n = 1; n <= 15; ++n) {
        SCOPED_TRACE(::testing::Message() << "question " << n);
        ASSERT_TRUE(waitFor("question", &Screen::questionWaiting));
        ASSERT_EQ(xdotool("key 2"), 0);
        ASSERT_TRUE(waitFor("wrong answer's mark", &Screen::wrongFeedback));
    }
    ASSERT_TRUE(waitFor("bonus game", &Screen::bonus));
    ASSERT_EQ(xdotool("key space"), 0);
    ASSERT_TRUE(waitFor("result screen", &Screen::results));
    const int typedAtResults = keyUntilGone("k", &Screen::results);
    ASSERT_GT(typedAtResults, 0);
    ASSERT_TRUE(waitFor("name prompt", &Screen::namePrompt));
    // Each repeated key of the result screen may have reached the name, and one more is
    // typed here: all erased with BackSpace, as a player mends a name.
    ASSERT_EQ(xdotool("type Z"), 0);
    for (int k = 0; k < typedAtResults; ++k)
        ASSERT_EQ(xdotool("key BackSpace"), 0);
    ASSERT_EQ(xdotool("type --delay 30 XDOTOOL"), 0);
    ASSERT_EQ(xdotool("key Return"), 0);
    ASSERT_TRUE(waitFor("ranking screen", &Screen::ranking));
    // Q leaves the ranking: repeated, it waits through the credits and ends the game at
    // the title, maybe before the title is seen.
    ASSERT_GT(keyUntilGone("q", &Screen::ranking), 0);
    ASSERT_TRUE(waitFor("credits", &Screen::credits));
    bool ended = false;
    const auto exited = [&] {
        if (!ended) ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended;
    };
    ASSERT_TRUE(eventually(
        [&] {
            if (exited()) return true;
            shot = x11.capture(window);
            return shot.width == 80 * cell.width && Screen(shot, cell).title();
        },
        std::chrono::seconds(30)))
        << "the title screen did not appear after the game";
    if (!exited()) {
        ASSERT_EQ(xdotool("key q"), 0);
    }
    ASSERT_TRUE(eventually(exited, std::chrono::seconds(30))) << "Q did not end the program";
    guard.done = true;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string expected = "XDOTOOL\r\n 0 \r\n";
    for (int k = 2; k <= 10; ++k)
        expected += platform::cp932(u8"ぴよたろう") + "\r\n 0 \r\n";
    expected += "\x1a";
    EXPECT_EQ(readBytes(folder / "RANK.DAT"), expected);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace pekemaru::testing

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
#include "support/window_program.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t darkGreen = 0x008000;
constexpr std::uint32_t cyan = 0x00FFFF;

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char c = 0;
    while (in.get(c))
        bytes.push_back(c);
    return bytes;
}

// Six questions whose right choice is always 1.
void writeFixture(const fs::path& folder) {
    std::string questions;
    std::string answers;
    std::string choices[5];
    for (int i = 1; i <= 6; ++i) {
        questions += platform::cp932(u8"窓の問題") + std::to_string(i) + "\r\n";
        answers += "1\r\n";
        for (int c = 0; c < 5; ++c)
            choices[c] += std::to_string(c + 1) + ". " + platform::cp932(u8"選択肢") + "\r\n";
    }
    writeBytes(folder / "WINDOW.Q", questions);
    for (int c = 0; c < 5; ++c)
        writeBytes(folder / ("WINDOW.S" + std::to_string(c + 1)), choices[c]);
    writeBytes(folder / "WINDOW.A", answers);
    writeBytes(folder / "WINDOW.NO", "6\r\n");
    writeBytes(folder / "FILENAME.DAT", "WINDOW\r\n\x1a");
}

// What a capture shows, cell by cell.
class Screen {
  public:
    Screen(const Capture& capture, Cell cell) : capture_(capture), cell_(cell) {}

    // Some pixel of the cells is not the background.
    bool drawn(int column, int row, int cells = 1) const {
        return any(column, row, cells, [](std::uint32_t p) { return p != darkGreen; });
    }
    bool shows(std::uint32_t color, int column, int row, int cells) const {
        return any(column, row, cells, [color](std::uint32_t p) { return p == color; });
    }

    bool title() const { return drawn(32, 14, 11) && drawn(24, 11, 27) && !drawn(0, 5, 80); }
    bool opening() const { return drawn(32, 11, 15) && drawn(34, 12, 10); }
    // A question whose panel is complete and whose answer has not been judged yet.
    bool questionWaiting() const {
        return drawn(15, 5, 4) && drawn(3, 20, 4) && !shows(cyan, 12, 12, 6) && !drawn(0, 0, 80);
    }
    bool wrongFeedback() const { return shows(cyan, 12, 12, 6); }
    bool bonus() const { return drawn(0, 0, 34) && !drawn(0, 5, 80) && !drawn(0, 2, 80); }
    bool results() const { return drawn(24, 8, 10) && drawn(24, 14, 8) && !drawn(0, 0, 80); }
    bool namePrompt() const { return drawn(0, 0, 20) && drawn(0, 2, 12) && !drawn(0, 3, 80); }
    bool ranking() const { return drawn(0, 0, 10) && drawn(0, 10, 10); }
    bool credits() const { return drawn(24, 7, 20) && drawn(24, 19, 20); }

  private:
    bool any(int column, int row, int cells, const std::function<bool(std::uint32_t)>& test) const {
        return anyPixel(capture_, cell_, column, row, cells, test);
    }
    const Capture& capture_;
    Cell cell_;
};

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
    writeFixture(folder);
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
    // stays, in case it came before the emptying.
    const auto keyUntilGone = [&](const char* key, bool (Screen::*is)() const) {
        return eventually(
            [&] {
                xdotool(std::string("key ") + key);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                shot = x11.capture(window);
                return !(Screen(shot, cell).*is)();
            },
            std::chrono::seconds(30));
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
    ASSERT_TRUE(keyUntilGone("k", &Screen::results));
    ASSERT_TRUE(waitFor("name prompt", &Screen::namePrompt));
    // A repeated key of the result screen may have reached the name: erase it first.
    ASSERT_EQ(xdotool("key BackSpace BackSpace BackSpace"), 0);
    ASSERT_EQ(xdotool("type --delay 30 XDOTOOL"), 0);
    ASSERT_EQ(xdotool("key Return"), 0);
    ASSERT_TRUE(waitFor("ranking screen", &Screen::ranking));
    ASSERT_TRUE(keyUntilGone("k", &Screen::ranking));
    ASSERT_TRUE(waitFor("credits", &Screen::credits));
    ASSERT_TRUE(waitFor("title screen after the game", &Screen::title));
    ASSERT_EQ(xdotool("key q"), 0);
    ASSERT_TRUE(
        eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30)))
        << "Q did not end the program";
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

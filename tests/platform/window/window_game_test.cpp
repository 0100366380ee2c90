// The real program in a real window on a virtual X server: its size, what the title
// screen shows, and the quit key. Run by CTest on a virtual X server of its own; skipped
// elsewhere.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/headless/png_writer.h"
#include "support/wave_fixture.h"
#include "support/window_program.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t darkGreen = 0x008000;

int run(const std::string& command) {
    return std::system(command.c_str());
}

// A new folder for one run, named after `name`, holding the play data of `data` (none
// when null).
fs::path freshFolder(const std::string& name, const char* data) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (data != nullptr) {
        // The files only: the data folder also holds the classroom's page, a folder.
        for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), folder / entry.path().filename());
        }
    }
    return folder;
}

// The real program started in `folder`, standard error to `errors`; killed when the test
// leaves it running.
class RunningProgram {
  public:
    RunningProgram(const char* program, const fs::path& folder, const fs::path& errors)
        : pid_(startProgram(program, folder, errors)) {}
    ~RunningProgram() {
        if (pid_ <= 0 || ended_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Whether it has ended; its wait status is then status().
    bool exited() {
        if (!ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        return ended_;
    }
    int status() const { return status_; }

  private:
    pid_t pid_;
    bool ended_ = false;
    int status_ = -1;
};

class TitleScreen {
  public:
    TitleScreen(const Capture& capture, Cell cell) : capture_(capture), cell_(cell) {}

    // Whether some pixel of the cells [column, column + cells) of `row` shows white ink
    // at least a quarter covering the dark green background (whose red is 0).
    bool inked(int column, int row, int cells = 1) const {
        return any(column, row, cells, [](std::uint32_t p) { return (p >> 16 & 0xFF) >= 64; });
    }
    bool hasWhite(int column, int row, int cells) const {
        return any(column, row, cells, [](std::uint32_t p) { return p == 0xFFFFFF; });
    }
    bool plain(int column, int row, int cells = 1) const {
        return !any(column, row, cells, [](std::uint32_t p) { return p != darkGreen; });
    }

  private:
    bool any(int column, int row, int cells, const std::function<bool(std::uint32_t)>& test) const {
        return anyPixel(capture_, cell_, column, row, cells, test);
    }
    const Capture& capture_;
    Cell cell_;
};

// Checks one line of text at (column, row): every character's cells hold ink, every
// blank's cells only background, and the cells either side of the text too.
void expectText(const TitleScreen& screen, int column, int row, const std::string& utf8) {
    EXPECT_TRUE(screen.plain(column - 1, row)) << "left of the text on row " << row;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const int cells = length == 1 ? 1 : 2;
        SCOPED_TRACE(::testing::Message() << "\"" << utf8.substr(i, length) << "\" at column "
                                          << column << " row " << row);
        if (utf8[i] == ' ') {
            EXPECT_TRUE(screen.plain(column, row));
        } else {
            EXPECT_TRUE(screen.inked(column, row, cells));
        }
        column += cells;
        i += static_cast<std::size_t>(length);
    }
    EXPECT_TRUE(screen.plain(column, row)) << "right of the text on row " << row;
}

TEST(RealWindow, ShowsTheTitleScreenInAnEightyByTwentyFourGridAndQuitsOnQ) {
    const char* program = environment("PEKEMARU_PROGRAM");
    const char* data = environment("PEKEMARU_DATA");
    if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program == nullptr || data == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    X11Session x11;
    ASSERT_TRUE(x11.connected());
    ASSERT_EQ(run("setxkbmap us"), 0);

    const fs::path folder = freshFolder("pekemaru-window", data);
    const fs::path errors = folder / "stderr.txt";
    RunningProgram running(program, folder, errors);
    ASSERT_TRUE(running.started());
    const auto exited = [&] { return running.exited(); };

    // The size is reported once the window is shown.
    const std::optional<ShownWindow> shown = waitForWindow(x11, errors);
    ASSERT_TRUE(shown) << "no window titled pekemaru, or no cell size reported";
    const Window window = shown->window;
    const Cell cell = shown->cell;
    EXPECT_EQ(cell.height % 2, 0);
    const X11Session::Size size = x11.clientSize(window);
    EXPECT_EQ(size.width, 80 * cell.width);
    EXPECT_EQ(size.height, 24 * cell.height);

    // The title screen follows the opening screen after its two-second pause.
    Capture shot;
    ASSERT_TRUE(eventually(
        [&] {
            shot = x11.capture(window);
            return shot.width == size.width && TitleScreen(shot, cell).inked(32, 14);
        },
        std::chrono::seconds(30)))
        << "the title screen did not appear";
    const char* shots = environment("PEKEMARU_SCREENSHOT_DIR");
    const std::string png = std::string(shots != nullptr ? shots : folder.c_str()) + "/title.png";
    EXPECT_TRUE(
        platform::writePng(png, shot.pixels.data(), shot.width, shot.height, shot.width * 4));
    RecordProperty("screenshot", png);

    const TitleScreen screen(shot, cell);
    EXPECT_EQ(shot.at(0, 0), darkGreen);
    EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), darkGreen);
    for (const int row : {0, 10, 12, 13, 23}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(screen.plain(0, row, 80));
    }
    expectText(screen, 24, 11, "ぺけまる ver6.0 for windows");
    expectText(screen, 32, 14, "HIT ANY KEY");
    EXPECT_TRUE(screen.hasWhite(24, 11, 27));
    EXPECT_TRUE(screen.hasWhite(32, 14, 11));

    const std::string id = std::to_string(window);
    ASSERT_EQ(run("xdotool windowfocus --sync " + id), 0);
    ASSERT_EQ(run("xdotool key q"), 0);
    ASSERT_TRUE(eventually(exited, std::chrono::seconds(30))) << "Q did not end the program";
    ASSERT_TRUE(WIFEXITED(running.status()));
    EXPECT_EQ(WEXITSTATUS(running.status()), 0);
    fs::remove_all(folder);
}

// Without a Japanese font the window is not opened: the start-up message, a dialog (which
// Return dismisses) telling its cause, naming the package to install, as standard error
// does. This is the one test that lets the program reach a dialog.
TEST(RealWindow, WithoutAJapaneseFontTheStartUpMessageNamesThePackage) {
    const char* program = environment("PEKEMARU_PROGRAM");
    if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    X11Session x11;
    ASSERT_TRUE(x11.connected());
    const fs::path folder = freshFolder("pekemaru-no-font", nullptr);
    const fs::path config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const fs::path errors = folder / "stderr.txt";

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || err < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(err, 2);
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        execl(program, "pekemaru", "--window", ".", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    KillOnExit guard{pid};
    int status = -1;
    bool dialogShown = false;
    ASSERT_TRUE(eventually(
        [&] {
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            if (const std::optional<Window> dialog = x11.findWindow("pekemaru.EXE")) {
                dialogShown = true;
                const std::string id = std::to_string(*dialog);
                // Two commands: a key chained to windowfocus would be sent as a synthetic
                // event, which the dialog ignores.
                if (run("xdotool windowfocus --sync " + id) == 0) run("xdotool key Return");
            }
            return false;
        },
        std::chrono::seconds(30)))
        << "the program did not end";
    guard.done = true;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);  // a failed start, which launchers can see
    EXPECT_TRUE(dialogShown);
    std::string told(fs::file_size(errors), '\0');
    std::ifstream(errors).read(told.data(), static_cast<std::streamsize>(told.size()));
    // Told as what it is, never as a lack of memory.
    EXPECT_EQ(told.find("メモリが足りません"), std::string::npos) << told;
    EXPECT_NE(told.find("pekemaru: cannot start: no fixed-pitch font with Japanese glyphs was "
                        "found; install the package fonts-ipafont-gothic"),
              std::string::npos)
        << told;
    fs::remove_all(folder);
}

// The question's sound lasts a minute: SIGTERM is taken while it plays, not after it,
// and the program ends as when its window is closed.
TEST(RealWindow, SigtermEndsTheProgramDuringALongSound) {
    const char* program = environment("PEKEMARU_PROGRAM");
    const char* data = environment("PEKEMARU_DATA");
    if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program == nullptr || data == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    X11Session x11;
    ASSERT_TRUE(x11.connected());
    ASSERT_EQ(run("setxkbmap us"), 0);
    const fs::path folder = freshFolder("pekemaru-window-sound", data);
    writeFile(folder / "no.wav",
              waveBytes({1, 1, 8000, 8}, std::vector<std::uint8_t>(8000 * 60, 0x80)));
    const fs::path errors = folder / "stderr.txt";
    RunningProgram running(program, folder, errors);
    ASSERT_TRUE(running.started());
    const auto exited = [&] { return running.exited(); };
    const std::optional<ShownWindow> shown = waitForWindow(x11, errors);
    ASSERT_TRUE(shown) << "no window titled pekemaru";
    const auto onTitle = [&] {
        const Capture shot = x11.capture(shown->window);
        return TitleScreen(shot, shown->cell).inked(32, 14);
    };
    ASSERT_TRUE(eventually(onTitle, std::chrono::seconds(30))) << "no title screen";
    ASSERT_EQ(run("xdotool windowfocus --sync " + std::to_string(shown->window)), 0);
    ASSERT_EQ(run("xdotool key a"), 0);
    ASSERT_TRUE(eventually([&] { return !onTitle(); }, std::chrono::seconds(30)))
        << "the game did not start";
    kill(running.pid(), SIGTERM);
    ASSERT_TRUE(eventually(exited, std::chrono::seconds(30))) << "SIGTERM waited for the sound";
    ASSERT_TRUE(WIFEXITED(running.status())) << running.status();
    EXPECT_EQ(WEXITSTATUS(running.status()), 0);
    fs::remove_all(folder);
}

// Another client destroys the window or cuts the program's connection: the program ends
// as when its window is closed, with status 0 and no X error.
TEST(RealWindow, TakenAwayByAnotherClientEndsLikeAClosedWindow) {
    const char* program = environment("PEKEMARU_PROGRAM");
    const char* data = environment("PEKEMARU_DATA");
    if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program == nullptr || data == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    X11Session x11;
    ASSERT_TRUE(x11.connected());
    for (const char* how : {"windowclose", "windowkill"}) {
        SCOPED_TRACE(how);
        const fs::path folder = freshFolder(std::string("pekemaru-window-") + how, data);
        const fs::path errors = folder / "stderr.txt";
        RunningProgram running(program, folder, errors);
        ASSERT_TRUE(running.started());
        const auto exited = [&] { return running.exited(); };
        const std::optional<ShownWindow> shown = waitForWindow(x11, errors);
        ASSERT_TRUE(shown) << "no window titled pekemaru";
        ASSERT_EQ(run(std::string("xdotool ") + how + " " + std::to_string(shown->window)), 0);
        ASSERT_TRUE(eventually(exited, std::chrono::seconds(30))) << "the program runs on";
        ASSERT_TRUE(WIFEXITED(running.status())) << running.status();
        EXPECT_EQ(WEXITSTATUS(running.status()), 0);
        std::string said(fs::file_size(errors), '\0');
        if (std::FILE* file = std::fopen(errors.c_str(), "rb")) {
            said.resize(std::fread(said.data(), 1, said.size(), file));
            std::fclose(file);
        }
        EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
        EXPECT_EQ(said.find("X connection"), std::string::npos) << said;
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace pekemaru::testing

// The real program in a window with an input method spoken over XIM (uim-xim), on the
// test's virtual X server: when the input method's server goes away or is restarted
// while the game runs, the game still ends, with status 0 (Xlib's input context is then
// dangling, and destroying it crashed). Skipped where uim-xim or a Japanese locale
// cannot be had.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/game_screen.h"
#include "support/window_program.h"
#include "support/window_set.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

// uim-xim, started with the test's environment plus `variables`, and ended at the end.
class XimServer {
  public:
    XimServer(const fs::path& log, const std::vector<std::string>& variables) {
        pid_ = fork();
        if (pid_ != 0) return;
        for (const std::string& variable : variables)
            putenv(const_cast<char*>(variable.c_str()));
        if (std::freopen(log.c_str(), "w", stderr) == nullptr) _exit(126);
        execlp("uim-xim", "uim-xim", "--engine=anthy-utf8", static_cast<char*>(nullptr));
        _exit(127);
    }
    ~XimServer() { stop(); }
    XimServer(const XimServer&) = delete;
    XimServer& operator=(const XimServer&) = delete;

    // Waits until it owns its selection on the display, that is until it serves.
    bool serving() const {
        return eventually(
            [] {
                return std::system("xprop -root XIM_SERVERS 2>/dev/null | grep -q @server=uim") ==
                       0;
            },
            std::chrono::seconds(30));
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

class XimWindow : public ::testing::TestWithParam<bool> {};

TEST_P(XimWindow, EndsOnSigtermAfterTheInputMethodServerWentAway) {
    const bool restarted = GetParam();
    const char* program = environment("PEKEMARU_PROGRAM");
    if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    if (std::system("command -v uim-xim >/dev/null") != 0)
        GTEST_SKIP() << "uim-xim is not installed (Debian packages uim-xim, uim-anthy)";
    X11Session x11;
    ASSERT_TRUE(x11.connected());

    const fs::path folder =
        fs::path(::testing::TempDir()) /
        ("pekemaru-xim-" + std::to_string(restarted) + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    const fs::path play = folder / "play";
    fs::create_directories(play);
    fs::create_directories(folder / "home");
    writeWindowSet(play);
    // The input method serves the Japanese locale, which is made here for the test.
    const fs::path locales = folder / "locales";
    fs::create_directories(locales);
    if (std::system(("localedef -i ja_JP -f UTF-8 " + (locales / "ja_JP.UTF-8").string() +
                     " >/dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "no ja_JP.UTF-8 locale can be made (Debian package locales)";
    const std::vector<std::string> variables = {
        "LANG=ja_JP.UTF-8", "LC_ALL=ja_JP.UTF-8", "LOCPATH=" + locales.string(),
        "HOME=" + (folder / "home").string(), "XMODIFIERS=@im=uim"};

    std::optional<XimServer> server;
    server.emplace(folder / "uim-xim.log", variables);
    ASSERT_TRUE(server->serving()) << "uim-xim did not start";

    const fs::path errors = folder / "stderr.txt";
    const pid_t pid = startProgram(program, play, errors, variables);
    ASSERT_GT(pid, 0);
    KillOnExit guard{pid};
    const std::optional<ShownWindow> shown = waitForWindow(x11, errors);
    ASSERT_TRUE(shown) << "no window titled pekemaru: " << readBytes(errors);
    ASSERT_TRUE(eventually(
        [&] {
            const Capture shot = x11.capture(shown->window);
            return shot.width == 80 * shown->cell.width && Screen(shot, shown->cell).title();
        },
        std::chrono::seconds(30)))
        << "no title screen";

    server.reset();
    std::optional<XimServer> again;
    if (restarted) {
        again.emplace(folder / "uim-xim-again.log", variables);
        ASSERT_TRUE(again->serving()) << "uim-xim did not start again";
    }
    kill(pid, SIGTERM);
    int status = -1;
    ASSERT_TRUE(
        eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30)))
        << "SIGTERM did not end the program";
    guard.done = true;
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << ": " << readBytes(errors);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Server, XimWindow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& serverCase) {
                             return serverCase.param ? "Restarted" : "Gone";
                         });

}  // namespace
}  // namespace pekemaru::testing

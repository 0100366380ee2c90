// The real program in a window with an input method spoken over XIM (uim-xim, Japanese
// with anthy), on the test's virtual X server, keys typed by xdotool: keys act at once
// outside line input even with the input method on; during line input its commit comes
// before the Enter that ends the line; and when its server goes away or is restarted the
// game goes on, its keys acting and its line input taking text.
// Skipped where uim-xim or a Japanese locale cannot be had.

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

#include "platform/codepage/cp932.h"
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
        // A server killed before leaves its name on the root window: serving() waits for
        // this one's.
        [[maybe_unused]] const int removed =
            std::system("xprop -root -remove XIM_SERVERS >/dev/null 2>&1");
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

int xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str());
}

// uim-xim serving a Japanese locale made for the test, and the program using it as its
// input method, in a folder of two sets.
class XimWindow : public ::testing::Test {
  protected:
    void start() {
        program_ = environment("PEKEMARU_PROGRAM");
        if (environment("PEKEMARU_UNDER_XVFB") == nullptr || program_ == nullptr)
            GTEST_SKIP() << "runs through CTest on a virtual X server";
        if (std::system("command -v uim-xim >/dev/null") != 0)
            GTEST_SKIP() << "uim-xim is not installed (Debian packages uim-xim, uim-anthy)";
        ASSERT_TRUE(x11_.connected());
        ASSERT_EQ(std::system("setxkbmap us"), 0);
        folder_ = fs::path(::testing::TempDir()) /
                  (std::string("pekemaru-xim-") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                   std::to_string(getpid()));
        fs::remove_all(folder_);
        play_ = folder_ / "play";
        fs::create_directories(play_);
        fs::create_directories(folder_ / "home");
        writeTwoWindowSets(play_);
        const fs::path locales = folder_ / "locales";
        fs::create_directories(locales);
        if (std::system(("localedef -i ja_JP -f UTF-8 " + (locales / "ja_JP.UTF-8").string() +
                         " >/dev/null 2>&1")
                            .c_str()) != 0)
            GTEST_SKIP() << "no ja_JP.UTF-8 locale can be made (Debian package locales)";
        variables_ = {"LANG=ja_JP.UTF-8", "LC_ALL=ja_JP.UTF-8", "LOCPATH=" + locales.string(),
                      "HOME=" + (folder_ / "home").string(), "XMODIFIERS=@im=uim"};
        server_.emplace(folder_ / "uim-xim.log", variables_);
        ASSERT_TRUE(server_->serving()) << "uim-xim did not start";

        errors_ = folder_ / "stderr.txt";
        pid_ = startProgram(program_, play_, errors_, variables_);
        ASSERT_GT(pid_, 0);
        shown_ = waitForWindow(x11_, errors_);
        ASSERT_TRUE(shown_) << "no window titled pekemaru: " << readBytes(errors_);
        ASSERT_TRUE(waitFor(&Screen::title)) << "no title screen";
        ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(shown_->window)), 0);
    }

    void TearDown() override {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        server_.reset();
        if (!HasFailure()) fs::remove_all(folder_);
    }

    bool waitFor(bool (Screen::*is)() const) {
        return eventually(
            [&] {
                const Capture shot = x11_.capture(shown_->window);
                return shot.width == 80 * shown_->cell.width && (Screen(shot, shown_->cell).*is)();
            },
            std::chrono::seconds(30));
    }

    void expectEndsWithStatusZero(const char* after) {
        ASSERT_TRUE(eventually(
            [&] {
                if (!ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
                return ended_;
            },
            std::chrono::seconds(30)))
            << after << " did not end the program";
        ASSERT_TRUE(WIFEXITED(status_)) << "status " << status_ << ": " << readBytes(errors_);
        EXPECT_EQ(WEXITSTATUS(status_), 0);
    }

    X11Session x11_;
    const char* program_ = nullptr;
    fs::path folder_;
    fs::path play_;
    fs::path errors_;
    std::vector<std::string> variables_;
    std::optional<XimServer> server_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
    std::optional<ShownWindow> shown_;
};

// At the set-name prompt the input method is switched on (Shift+Space) and composes
// "namae" into なまえ; the Return that commits it does not end the line, the next one
// does, and the name is stored whole. Back at the title, with the input method still
// on, Q acts at once.
TEST_F(XimWindow, ACommittedNameIsStoredWholeAndTitleKeysActWithTheInputMethodOn) {
    start();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(xdotool("key f"), 0);
    ASSERT_TRUE(waitFor(&Screen::setNamePrompt)) << "no set-name prompt";
    ASSERT_EQ(xdotool("key shift+space"), 0);
    ASSERT_EQ(xdotool("type --delay 50 namae"), 0);
    ASSERT_EQ(xdotool("key Return"), 0);
    ASSERT_EQ(xdotool("key Return"), 0);
    ASSERT_TRUE(waitFor(&Screen::title)) << "the line did not end";
    EXPECT_EQ(readBytes(play_ / "FILENAME.DAT"), platform::cp932(u8"なまえ") + "\r\n\x1a");
    ASSERT_EQ(xdotool("key q"), 0);
    expectEndsWithStatusZero("Q at the title");
}

// The input method's server goes away (or is restarted) while the game runs, and keys
// are pressed at once: the title's F, the set's name at the prompt, the title's space and
// an answer. Gone, the keys act as plain keys and the name is taken as typed; restarted,
// a name is composed again (and the set's name typed with the input method off). SIGTERM then ends
// the game with status 0. (Xlib frees its input context when the server's window goes: a key looked
// up through it crashed.)
TEST_F(XimWindow, KeysActAndTheNameIsTakenAfterTheInputMethodServerWentAway) {
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "restarted" : "gone");
        start();
        if (IsSkipped() || HasFatalFailure()) return;
        server_.reset();
        std::optional<XimServer> again;
        if (restarted) {
            again.emplace(folder_ / "uim-xim-again.log", variables_);
            ASSERT_TRUE(again->serving()) << "uim-xim did not start again";
        }
        ASSERT_EQ(xdotool("key f"), 0);
        ASSERT_TRUE(waitFor(&Screen::setNamePrompt)) << "no set-name prompt";
        if (restarted) {
            // Composed through the new server, then switched off for a set's name.
            ASSERT_EQ(xdotool("key shift+space"), 0);
            ASSERT_EQ(xdotool("type --delay 50 namae"), 0);
            ASSERT_EQ(xdotool("key Return"), 0);
            ASSERT_EQ(xdotool("key Return"), 0);
            ASSERT_TRUE(waitFor(&Screen::title)) << "the composed line did not end";
            EXPECT_EQ(readBytes(play_ / "FILENAME.DAT"), platform::cp932(u8"なまえ") + "\r\n\x1a");
            ASSERT_EQ(xdotool("key f"), 0);
            ASSERT_TRUE(waitFor(&Screen::setNamePrompt)) << "no second set-name prompt";
            ASSERT_EQ(xdotool("key shift+space"), 0);
        }
        ASSERT_EQ(xdotool("type --delay 50 MADO"), 0);
        ASSERT_EQ(xdotool("key Return"), 0);
        ASSERT_TRUE(waitFor(&Screen::title)) << "the line did not end";
        EXPECT_EQ(readBytes(play_ / "FILENAME.DAT"), "MADO\r\n\x1a");
        ASSERT_EQ(xdotool("key space"), 0);
        ASSERT_TRUE(waitFor(&Screen::questionWaiting)) << "no question";
        ASSERT_EQ(xdotool("key 2"), 0);
        ASSERT_TRUE(waitFor(&Screen::wrongFeedback)) << "the answer was not judged";
        kill(pid_, SIGTERM);
        expectEndsWithStatusZero("SIGTERM");
        fs::remove_all(folder_);
        ended_ = false;
        pid_ = -1;
    }
}

}  // namespace
}  // namespace pekemaru::testing

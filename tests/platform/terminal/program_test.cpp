// The whole program in a terminal: a pseudo-terminal it takes as its own, keys typed into
// it and the screen read back. Skipped until the pekemaru program is built.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "pseudo_terminal.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void writeFile(const fs::path& path, std::u8string_view utf8Lines) {
    std::ofstream(path, std::ios::binary) << platform::cp932(utf8Lines);
}

class TerminalProgramTest : public ::testing::Test {
  protected:
    fs::path directory;

    void SetUp() override {
        if (!fs::exists(PEKEMARU_PROGRAM)) GTEST_SKIP() << "the pekemaru program is not built";
        directory = fs::temp_directory_path() /
                    ("pekemaru-terminal-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
        // One question, answered by its first choice; the question text holds characters
        // of ambiguous width.
        writeFile(directory / "QUIZ.Q", u8"○か×か、正しいのは？ ﾃｽﾄ\r\n");
        for (int i = 1; i <= 5; ++i) {
            const std::string line = std::to_string(i) + ". choice " + std::to_string(i) + "\r\n";
            std::ofstream(directory / ("QUIZ.S" + std::to_string(i)), std::ios::binary) << line;
        }
        writeFile(directory / "QUIZ.A", u8"1\r\n");
        writeFile(directory / "QUIZ.NO", u8"1\r\n");
        writeFile(directory / "FILENAME.DAT", u8"QUIZ\r\n");
    }

    void TearDown() override {
        if (!directory.empty()) fs::remove_all(directory);
    }

    std::unique_ptr<ProgramOnTerminal> start(std::vector<int> ignored = {},
                                             std::vector<std::string> extra = {}) {
        std::vector<std::string> environment{"TERM=xterm-256color", "COLORTERM=truecolor",
                                             "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                             "HOME=" + directory.string()};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return std::make_unique<ProgramOnTerminal>(
            std::vector<std::string>{PEKEMARU_PROGRAM, "--terminal"}, std::move(environment),
            directory.string(), 80, 24, std::move(ignored));
    }
};

std::string utf8(std::string_view cp932) {
    return platform::cp932ToUtf8(cp932);
}

TEST_F(TerminalProgramTest, ACompleteGameEndsWithTheExpectedRanking) {
    auto program = start();
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    program->type("a");
    for (int question = 1; question <= 15; ++question) {
        SCOPED_TRACE("question " + std::to_string(question));
        ASSERT_TRUE(program->waitFor("問題 " + std::to_string(question) + " "));
        const std::string score = "得点 " + std::to_string(10 * (question - 1)) + " ";
        ASSERT_TRUE(program->waitFor(score));
        EXPECT_TRUE(
            program->screen().rowText(7).substr(20).starts_with("○ か× か、正しいのは？ ﾃｽﾄ "))
            << program->screen().rowText(7);
        program->type("1");
        ASSERT_TRUE(program->waitFor("○ 正解"));
    }
    ASSERT_TRUE(program->waitFor("スペースを押してね"));
    program->type(" ");
    ASSERT_TRUE(program->waitFor("正解率は 100 %"));
    // The number of right answers is the result screen's last line: the lines above are
    // on the screen once it is.
    ASSERT_TRUE(program->waitFor("正解数 15 "));
    const std::string bonusLine = program->screen().rowText(10);
    const std::size_t times = bonusLine.find(" x ");
    ASSERT_NE(times, std::string::npos) << bonusLine;
    const int multiplier = bonusLine[times + 3] - '0';
    ASSERT_GE(multiplier, 1);
    ASSERT_LE(multiplier, 3);
    const int finalScore = 300 * multiplier;
    EXPECT_NE(program->screen().rowText(12).find(" " + std::to_string(finalScore) + " "),
              std::string::npos);
    ASSERT_TRUE(program->typeUntilGone("x", "正解率は"));
    ASSERT_TRUE(program->waitFor("YOUR NAME=? "));
    program->type("TERM\r");
    ASSERT_TRUE(program->waitFor(" 1 .TERM   " + std::to_string(finalScore) + " "));
    ASSERT_TRUE(program->typeUntilGone("x", "ランキング"));
    ASSERT_TRUE(program->waitFor("ＷＩＮＫproject"));
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    program->type("q");
    const int status = program->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string expected = "TERM\r\n " + std::to_string(finalScore) + " \r\n";
    for (int row = 2; row <= 10; ++row)
        expected += platform::cp932(u8"ぴよたろう\r\n 0 \r\n");
    expected += '\x1a';
    EXPECT_EQ(utf8(readFile(directory / "RANK.DAT")), utf8(expected));
    EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));
}

// How the program is made to end, and what it shows before.
struct WayOut {
    const char* what;
    void (*leave)(ProgramOnTerminal&);
    bool exitsNormally = true;  // status 0; otherwise it crashes
    bool terminalRemains = true;
};

const std::vector<WayOut> waysOut{
    {"the quit key", [](ProgramOnTerminal& p) { p.type("q"); }},
    {"Ctrl+C and a key after the break report",
     [](ProgramOnTerminal& p) {
         p.type("\x03");
         ASSERT_TRUE(p.waitFor("任意のキーを押してください"));
         const int row = p.rowShowing("中断しました");
         ASSERT_GE(row, 0);
         const std::string report = p.screen().rowText(row);
         EXPECT_TRUE(report.find("[17行]") != std::string::npos ||
                     report.find("[18行]") != std::string::npos)
             << report;
         p.type("x");
     }},
    {"SIGTERM", [](ProgramOnTerminal& p) { kill(p.pid(), SIGTERM); }},
    {"SIGHUP", [](ProgramOnTerminal& p) { kill(p.pid(), SIGHUP); }},
    {"a crash", [](ProgramOnTerminal& p) { kill(p.pid(), SIGSEGV); }, false},
    {"the terminal hanging up", [](ProgramOnTerminal& p) { p.terminal().closeMaster(); }, true,
     false},
};

TEST_F(TerminalProgramTest, EveryWayOutGivesTheTerminalBack) {
    for (const WayOut& way : waysOut) {
        SCOPED_TRACE(way.what);
        auto program = start();
        ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
        way.leave(*program);
        const int status = program->waitForExit();
        if (way.exitsNormally) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
        } else {
            // Killed by the signal, or ended with an error where a sanitizer reports it.
            ASSERT_NE(status, -1);
            EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) != 0) << status;
        }
        if (!way.terminalRemains) continue;
        EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));
        EXPECT_FALSE(program->screen().alternateScreen());
        EXPECT_TRUE(program->screen().cursorVisible());
    }
}

// A signal ignored by whoever started the program stays ignored: the game goes on with
// the terminal still its own (a key without Enter still reaches it).
TEST_F(TerminalProgramTest, SignalsIgnoredAtStartStayIgnored) {
    for (int signal : {SIGQUIT, SIGXFSZ, SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        auto program = start({signal});
        ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
        kill(program->pid(), signal);
        program->type("a");
        ASSERT_TRUE(program->waitFor("問題 1 "));
        EXPECT_EQ(program->terminal().modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
        kill(program->pid(), signal == SIGTERM ? SIGHUP : SIGTERM);
        const int status = program->waitForExit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));
    }
}

TEST_F(TerminalProgramTest, AnErrorReportAndAKeyGiveTheTerminalBack) {
    fs::remove(directory / "FILENAME.DAT");
    auto program = start();
    ASSERT_TRUE(program->waitFor("エラー[63]"));
    ASSERT_TRUE(program->waitFor("任意のキーを押してください"));
    program->type("x");
    const int status = program->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));
}

TEST_F(TerminalProgramTest, SuspendedTheTerminalIsGivenBackAndContinuedTheScreenReturns) {
    auto program = start();
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    kill(program->pid(), SIGTSTP);
    ASSERT_TRUE(program->waitForStop());
    EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));

    program->screen() = ScreenEmulator(80, 24, 1);
    kill(program->pid(), SIGCONT);
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    EXPECT_EQ(program->terminal().modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
    program->type("q");
    const int status = program->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));
}

}  // namespace
}  // namespace pekemaru::testing

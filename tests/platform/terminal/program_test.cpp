// The whole program in a terminal: a pseudo-terminal it takes as its own, keys typed into
// it and the screen read back. Skipped until the pekemaru program is built.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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
        if (directory.empty()) return;
        fs::remove_all(directory);
        fs::remove(errorsFile());
    }

    // The program with TERM=xterm-256color, `environment` replacing what it names, the
    // signals `ignored` at its start, run by `prefix` (a tracer) when given; standard error
    // goes to the file "errors" beside the folder.
    std::unique_ptr<ProgramOnTerminal> start(std::vector<std::string> environment = {},
                                             std::vector<int> ignored = {},
                                             std::vector<std::string> prefix = {}) {
        std::vector<std::string> all{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8",
                                     "PATH=/usr/bin:/bin", "HOME=" + directory.string()};
        for (const std::string& variable : environment) {
            const std::string name = variable.substr(0, variable.find('=') + 1);
            std::erase_if(all, [&](const std::string& e) { return e.starts_with(name); });
            all.push_back(variable);
        }
        prefix.insert(prefix.end(), {PEKEMARU_PROGRAM, "--terminal", "."});
        return std::make_unique<ProgramOnTerminal>(std::move(prefix), all, directory.string(), 80,
                                                   24, errorsFile().string(), std::move(ignored));
    }

    fs::path errorsFile() const { return directory.string() + ".errors"; }
    std::string errors() const {
        return fs::exists(errorsFile()) ? readFile(errorsFile()) : std::string();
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
    // A key typed again because the screen was slow to go may have reached the name
    // prompt: each is erased before the name.
    const int typedAtResults = program->typeUntilGone("x", "正解率は");
    ASSERT_GT(typedAtResults, 0);
    ASSERT_TRUE(program->waitFor("YOUR NAME=? "));
    program->type(std::string(static_cast<std::size_t>(typedAtResults - 1), '\x7f') + "TERM\r");
    ASSERT_TRUE(program->waitFor(" 1 .TERM   " + std::to_string(finalScore) + " "));
    // Q leaves the ranking: typed again, it waits for the title screen and ends the game
    // there, which may then end before the title is seen.
    const int typedAtRanking = program->typeUntilGone("q", "ランキング");
    ASSERT_GT(typedAtRanking, 0);
    ASSERT_TRUE(program->waitFor("ＷＩＮＫproject"));
    const bool titleSeen = program->waitFor("HIT ANY KEY");
    if (typedAtRanking == 1) {
        ASSERT_TRUE(titleSeen);
    }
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

// Strings a terminal answers with, written to the game's terminal at a question (by a
// program querying the terminal, or a terminal's own reports): none of their digits is an
// answer. The right answer is 4, which none of them holds.
TEST_F(TerminalProgramTest, ControlStringsAtAQuestionAnswerNothing) {
    writeFile(directory / "QUIZ.A", u8"4\r\n");
    auto program = start();
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    program->type("a");
    ASSERT_TRUE(program->waitFor("問題 1 "));
    for (const char* string : {
             "\x1b]11;rgb:1111/2222/3333\x1b\\",  // the background colour, ended by ST
             "\x1b]10;rgb:1111/2222/3333\x07",    // the ink, ended by BEL
             "\x1b]52;c;MTIzNTY3\x07",            // the clipboard
             "\x1bP1$r0;1m\x1b\\",                // a DCS status report
             "\xc2\x9d"
             "11;rgb:1/2/3\xc2\x9c",  // OSC in its C1 form
         }) {
        program->type(string);
    }
    program->type("4");
    ASSERT_TRUE(program->waitFor("○ 正解"));
    program->type("q");
}

// Whether some state of the screen, as the output after `from` built it up byte by byte,
// showed every one of `texts`.
bool shownTogether(const std::string& output, std::size_t from,
                   std::vector<std::string_view> texts) {
    ScreenEmulator screen(80, 24, 1);
    for (std::size_t i = from; i < output.size(); ++i) {
        screen.feed(std::string_view(output).substr(i, 1));
        const bool all = std::ranges::all_of(texts, [&](std::string_view text) {
            for (int row = 0; row < 24; ++row) {
                if (screen.rowText(row).find(text) != std::string::npos) return true;
            }
            return false;
        });
        if (all) return true;
    }
    return false;
}

// A terminal made smaller than 80 x 24 shows the request and the game stands still: a key
// typed at a question is not taken, the two seconds after an answer do not run out; made
// large again, the screen is whole and the game goes on where it stood.
TEST_F(TerminalProgramTest, ATooSmallTerminalStandsTheGameStill) {
    auto program = start();
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    program->type("a");
    ASSERT_TRUE(program->waitFor("問題 1 "));

    program->terminal().resize(70, 24);
    ASSERT_TRUE(program->waitFor("Please make the terminal at least 80 x 24 (it is 70 x 24)"));
    program->type("2");  // a wrong answer, if it were taken
    ASSERT_TRUE(program->waitUntilTypedIsRead());
    program->terminal().resize(80, 24);
    // The screen is drawn from the top: its last row is there when the whole of it is.
    ASSERT_TRUE(program->waitFor("5. choice 5"));
    EXPECT_NE(program->rowShowing("問題 1 "), -1);
    EXPECT_TRUE(program->screen().rowText(7).substr(20).starts_with("○ か× か、正しいのは？"))
        << program->screen().rowText(7);
    EXPECT_EQ(program->rowShowing("Please make"), -1);
    program->type("1");
    ASSERT_TRUE(program->waitFor("○ 正解")) << "the key typed while too small was taken";

    // The feedback's two seconds: held small for longer, they have not run out when the
    // terminal is large again. (The hold is of the game's clock, not of the machine's
    // speed: however slowly the game runs, it must show the same.)
    program->terminal().resize(80, 20);
    ASSERT_TRUE(program->waitFor("Please make the terminal at least 80 x 24 (it is 80 x 20)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::size_t mark = program->output().size();
    program->terminal().resize(80, 24);
    ASSERT_TRUE(program->waitFor("問題 2 "));
    EXPECT_TRUE(shownTogether(program->output(), mark, {"問題 1 ", "○ 正解"}))
        << "the wait ran on while the terminal was too small";
    program->type("q");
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
         // The title's loop (17, 18), or line 16 that draws "HIT ANY KEY": the frame
         // showing it may be written in the step that ends line 16, and a key read in
         // that same step (the program was held up between the two) counts to line 16.
         const std::string report = p.screen().rowText(row);
         EXPECT_TRUE(report.find("[16行]") != std::string::npos ||
                     report.find("[17行]") != std::string::npos ||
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
        auto program = start({}, {signal});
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

// The system calls of one rewrite of RANK.DAT (the missing file created at the title
// screen), as the tracer saw them.
struct TracedCall {
    std::string name;      // openat, write, fsync, rename...
    std::string argument;  // the path, or the descriptor
    long result = -1;
};

std::vector<TracedCall> tracedCalls(const std::string& log) {
    std::vector<TracedCall> calls;
    std::istringstream lines(log);
    std::string line;
    const std::regex call(R"(^\d+ +(\w+)\(([^,)]*)(?:, ([^,)]*))?.*\) += (-?\d+))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        TracedCall c{m[1], m[2], std::stol(m[4])};
        if (c.name == "openat" || c.name == "renameat" || c.name == "renameat2") c.argument = m[3];
        if (c.name == "rename") c.argument = m[2].str() + " " + m[3].str();
        if (c.name == "renameat" || c.name == "renameat2") {
            const std::regex both(R"(\(\w+, ("[^"]*"), \w+, ("[^"]*"))");
            std::smatch names;
            if (std::regex_search(line, names, both))
                c.argument = names[1].str() + " " + names[2].str();
            c.name = "rename";
        }
        calls.push_back(c);
    }
    return calls;
}

// The new ranking is written to its temporary file and flushed to the disk, then renamed
// over RANK.DAT, then the folder is flushed: a crash at any moment leaves the old file or
// the new one.
TEST_F(TerminalProgramTest, ARewriteFlushesTheFileThenRenamesItThenFlushesTheFolder) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
    const fs::path log = directory / "trace.log";
    auto program = start({}, {},
                         {"/usr/bin/strace", "-f", "-qq", "-o", log.string(), "-e",
                          "trace=openat,write,close,fsync,fdatasync,rename,renameat,renameat2"});
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    program->type("q");
    const int status = program->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::vector<TracedCall> calls = tracedCalls(readFile(log));

    const std::regex temporaryName(R"("RANK\.\d+\.\d+\.[0-9a-f]+\.\d+\.NEW")");
    const auto opened = [&](auto matches, std::size_t from) {
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].name == "openat" && calls[i].result >= 0 && matches(calls[i].argument))
                return i;
        }
        return calls.size();
    };
    const auto isTemporary = [&](const std::string& a) {
        return std::regex_match(a, temporaryName);
    };
    const std::size_t created = opened(isTemporary, 0);
    ASSERT_LT(created, calls.size()) << "the temporary file was never opened";
    const std::string written = std::to_string(calls[created].result);
    std::size_t lastWrite = created;
    std::size_t closed = calls.size();
    for (std::size_t i = created + 1; i < calls.size() && closed == calls.size(); ++i) {
        if (calls[i].argument != written) continue;
        if (calls[i].name == "write") lastWrite = i;
        if (calls[i].name == "close") closed = i;
    }
    ASSERT_GT(lastWrite, created) << "nothing was written";
    // The flush: the file opened again after its last write and synchronised.
    const std::size_t reopened = opened(isTemporary, lastWrite + 1);
    std::size_t fileFlush = calls.size();
    for (std::size_t i = reopened + 1; i < calls.size(); ++i) {
        if ((calls[i].name == "fsync" || calls[i].name == "fdatasync") && calls[i].result == 0 &&
            calls[i].argument == std::to_string(calls[reopened].result)) {
            fileFlush = i;
            break;
        }
    }
    ASSERT_LT(fileFlush, calls.size()) << "the temporary file was not flushed";
    std::size_t renamed = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "rename" && calls[i].result == 0 &&
            calls[i].argument.ends_with(" \"RANK.DAT\"")) {
            renamed = i;
        }
    }
    ASSERT_LT(renamed, calls.size()) << "RANK.DAT was not renamed into place";
    EXPECT_GT(renamed, fileFlush) << "renamed before the flush";
    EXPECT_TRUE(std::regex_match(
        calls[renamed].argument.substr(0, calls[renamed].argument.find(' ')), temporaryName));
    const std::size_t folder =
        opened([](const std::string& a) { return a == "\".\""; }, renamed + 1);
    std::size_t folderFlush = calls.size();
    for (std::size_t i = folder + 1; i < calls.size(); ++i) {
        if (calls[i].name == "fsync" && calls[i].result == 0 &&
            calls[i].argument == std::to_string(calls[folder].result)) {
            folderFlush = i;
            break;
        }
    }
    EXPECT_LT(folderFlush, calls.size()) << "the folder was not flushed after the rename";
    EXPECT_EQ(readFile(directory / "RANK.DAT").size(), 10u * (10 + 2 + 3 + 2) + 1);
}

// A wave of a quiet square tone, 8-bit mono at 8 kHz, of `seconds`.
std::string toneWave(int seconds) {
    const std::uint32_t bytes = 8000u * static_cast<std::uint32_t>(seconds);
    std::string wave = "RIFF____WAVEfmt ";
    const auto put = [&wave](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            wave += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(16, 4);
    put(1, 2);     // PCM
    put(1, 2);     // mono
    put(8000, 4);  // rate
    put(8000, 4);  // bytes a second
    put(1, 2);     // block
    put(8, 2);     // bits
    wave += "data";
    put(bytes, 4);
    for (std::uint32_t i = 0; i < bytes; ++i)
        wave += static_cast<char>(i / 20 % 2 == 0 ? 0x70 : 0x90);
    const std::uint32_t riff = static_cast<std::uint32_t>(wave.size() - 8);
    for (int i = 0; i < 4; ++i)
        wave[static_cast<std::size_t>(4 + i)] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    return wave;
}

// Whether the file holds a byte that is not zero: the disk audio device has written
// some of the sound, not only the silence before it.
bool holdsSound(const fs::path& file) {
    const std::string bytes = fs::exists(file) ? readFile(file) : std::string();
    return std::any_of(bytes.begin(), bytes.end(), [](char byte) { return byte != 0; });
}

// The question's sound lasts a minute on an audio device that plays in real time (SDL's
// disk driver; its dummy driver takes a whole sound at once): a request to end is taken
// while it plays, not after it.
TEST_F(TerminalProgramTest, SigtermAndSighupEndTheProgramDuringALongSound) {
    std::ofstream(directory / "no.wav", std::ios::binary) << toneWave(60);
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path played = directory.string() + ".played";
        fs::remove(played);
        auto program = start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played.string()});
        ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
        program->type("a");
        ASSERT_TRUE(program->waitFor("問題 1 "));
        // The signal comes once the sound is heard, not while it is being loaded.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!holdsSound(played) && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(holdsSound(played)) << "the sound did not start";
        kill(program->pid(), signal);
        const int status = program->waitForExit(30000);  // half the sound
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));
    }
}

// A flood of keys while the game waits for an answer: the keys beyond what the key queue
// holds are refused with a bell, but bells less than 100 ms apart are one.
TEST_F(TerminalProgramTest, AFloodOfKeysRingsAtMostTenBellsASecond) {
    auto program = start();
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    program->type("a");
    ASSERT_TRUE(program->waitFor("問題 1 "));
    const std::size_t before = program->bells();
    const auto began = std::chrono::steady_clock::now();
    program->typeWhileReading(std::string(200000, 'z'));
    // The answer may be refused too while the queue is full: it is typed again.
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i) {
        program->type("1");
        answered = program->waitFor("○ 正解", 1000);
    }
    ASSERT_TRUE(answered);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    const std::size_t bells = program->bells() - before;
    EXPECT_GE(bells, 1u);
    EXPECT_LE(bells, static_cast<std::size_t>(elapsed.count() / 100 + 1))
        << elapsed.count() << " ms";
    program->type("q");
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

// A terminal that cannot put the cursor on a cell (TERM=dumb) gets a clear message on
// standard error instead of a broken screen, and is left as it was.
TEST_F(TerminalProgramTest, ATerminalWithoutCursorAddressingIsToldInsteadOfDrawnOn) {
    auto program = start({"TERM=dumb"});
    const int status = program->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);  // a failed start
    EXPECT_NE(errors().find("TERM=dumb cannot put the cursor on a chosen cell"), std::string::npos)
        << errors();
    EXPECT_TRUE(sameModes(program->terminal().modes(), program->modesBefore()));
    EXPECT_FALSE(program->screen().alternateScreen());
    EXPECT_EQ(program->rowShowing("HIT ANY KEY"), -1);
}

// NO_COLOR set and not empty: the title screen in the terminal's own colours.
TEST_F(TerminalProgramTest, NoColorShowsTheGameInTheTerminalsOwnColours) {
    struct Case {
        const char* environment;
        bool colours;
    };
    for (const Case& c : {Case{"NO_COLOR=1", false}, Case{"NO_COLOR=", true}}) {
        SCOPED_TRACE(c.environment);
        auto program = start({c.environment});
        ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
        bool anyColour = false;
        for (int row = 0; row < 24; ++row) {
            for (int column = 0; column < 80; ++column) {
                const ScreenEmulator::Cell& cell = program->screen().cell(row, column);
                anyColour = anyColour || cell.ink != ScreenEmulator::Color{} ||
                            cell.paper != ScreenEmulator::Color{};
            }
        }
        EXPECT_EQ(anyColour, c.colours);
        program->type("q");
        const int status = program->waitForExit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace pekemaru::testing

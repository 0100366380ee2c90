/*
 * Runs runProgram as a whole against a scripted platform and checks what is left when the game
 * ends, breaks or fails. A test queues events, passes a lambda in place of the game, and
 * afterwards compares the screen bytes, the dialogs, the virtual clock and the exit status. Events
 * are queued ahead of the wait they are to end, since the clock jumps straight to the next one.
 * The later fixture works in a temporary folder and checks that an open append channel is closed
 * on each way out.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/run_error.h"
#include "console/console.h"
#include "files/file_table.h"
#include "platform/codepage/cp932.h"
#include "runtime/program.h"
#include "runtime/reports.h"
#include "runtime/scripted_platform.h"

namespace pekemaru::testing {
namespace {

using platform::EventKind;

std::string sjis(std::u8string_view utf8) {
    return platform::cp932(utf8);
}

// Runs a game on the scripted platform; the catalogue is the one built beside the test
// program unless told otherwise.
class ProgramTest : public ::testing::Test {
  protected:
    ScriptedPlatform platform;
    ProgramOptions options{"PEKEMARU", ""};

    int run(const std::function<void(Services&)>& game) {
        return runProgram(platform, game, options);
    }
    // Call it before run(), which passes the options on. A report then has no row for the error's
    // text and shows the number alone.
    void withoutCatalog() { options.catalogPath = "no-such-catalog.mo"; }
    // The whole screen as bytes, rows joined by "|", trailing blanks cut.
    std::string screen() const {
        std::string all;
        for (const std::string& row : platform.rows) {
            // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
            // adds just its bar. Rows "X", blank, "AB" become "X||AB" once the bars of the blank
            // rows below are cut.
            all += row.substr(0, row.find_last_not_of(' ') + 1) + "|";
        }
        return all.substr(0, all.find_last_not_of('|') + 1);
    }
};

TEST_F(ProgramTest, CatalogHasATextForEveryErrorTheSystemRaises) {
    const ErrorTextProvider texts =
        ErrorTextProvider::load(ErrorTextProvider::installedCatalogPath());
    ASSERT_FALSE(texts.empty()) << ErrorTextProvider::installedCatalogPath();
    for (const ErrorNumber number :
         {3,  5,  6,  7,  9,  10, 11, 15, 20, 27, 32, 50, 51,   52,   53,   54,   55,
          57, 63, 64, 65, 66, 67, 71, 72, 73, 75, 76, 89, 1000, 1001, 1002, 1003, 1004}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(texts.text(number).empty());
        EXPECT_LE(texts.text(number).size(), 127u);
    }
    EXPECT_EQ(texts.text(63), sjis(u8"ファイルが見つかりません"));
    EXPECT_TRUE(texts.text(1).empty());
}

TEST_F(ProgramTest, ErrorReportShowsTheErrorLineTheTextAndThePrompt) {
    const struct {
        const char* name;
        bool catalog;
        std::string screen;
    } cases[] = {
        {"without a catalogue", false,
         "|PEKEWIN6.SRC [99" + sjis(u8"行]:エラー[63]") + "|" +
             sjis(u8"任意のキーを押してください")},
        {"with the catalogue", true,
         "|PEKEWIN6.SRC [99" + sjis(u8"行]:エラー[63]") + "|" + sjis(u8"ファイルが見つかりません") +
             "|" + sjis(u8"任意のキーを押してください")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new platform resets the clock to 0. With the clock left at 1000 by the first case, the
        // second key would be due at once and could be taken before the prompt.
        platform = ScriptedPlatform();
        options.catalogPath = c.catalog ? "" : "no-such-catalog.mo";
        platform.pushAt(1000, ScriptedPlatform::characters("k"));
        const int status = run([](Services& s) {
            s.run.line(98);
            // The printed row shows where the report begins: the cursor is already on the row
            // below X, and the report moves down once more, which gives the empty row in
            // "X||PEKEWIN6.SRC".
            s.console.printText("X", ItemSeparator::EndLine);
            s.run.line(99);
            raise(errc::fileNotFound);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(screen(), "X|" + c.screen);
        EXPECT_TRUE(platform.messages.empty());
        // The key answered the prompt and the window closed.
        EXPECT_EQ(platform.now, 1000u);
        EXPECT_EQ(platform.windowCloses, 1);
    }
}

TEST_F(ProgramTest, BreakReportShowsTheBreakLineAndThePrompt) {
    platform.push(ScriptedPlatform::characters("\x03"));
    const int status = run([](Services& s) {
        // The break is acted on before line(17) stores its number, so the line for the report has
        // to be set beforehand.
        s.run.setLine(17);
        for (;;) {
            s.run.line(17);
            s.console.pollKey();
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(screen(), "|" + sjis(u8"中断しました") + " PEKEWIN6.SRC[17" + sjis(u8"行]") + "|" +
                            sjis(u8"任意のキーを押してください"));
}

TEST_F(ProgramTest, KeysQueuedBeforeThePromptDoNotEndTheWait) {
    platform.push(ScriptedPlatform::characters("abc"));
    // If one of the queued keys answered the prompt, the clock would still read 0 instead of 5000.
    platform.pushAt(5000, ScriptedPlatform::characters("k"));
    run([](Services& s) {
        s.run.step();  // the keys reach the queue
        raise(errc::fileNotFound);
    });
    // The report waited for the key typed after it.
    EXPECT_EQ(platform.now, 5000u);
}

TEST_F(ProgramTest, DoubleClickEndsTheWait) {
    platform.pushAt(3000, ScriptedPlatform::of(EventKind::DoubleClick));
    platform.pushAt(9000, ScriptedPlatform::characters("k"));
    run([](Services&) { raise(errc::fileNotFound); });
    EXPECT_EQ(platform.now, 3000u);
}

TEST_F(ProgramTest, ErrorAfterTheWindowHasGoneIsShownInADialog) {
    withoutCatalog();
    platform.pushAt(100, ScriptedPlatform::of(EventKind::Close));
    run([](Services& s) {
        s.run.line(12);
        s.console.wait(200);  // ends at the close
        // No statement may begin between the wait and this error: step() or line() would notice
        // the closed window and end the program before anything was raised.
        raise(errc::illegalArgument);
    });
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].first, "PEKEMARU.EXE");
    EXPECT_EQ(platform.messages[0].second, "PEKEWIN6.SRC [12" + sjis(u8"行]:エラー[5]"));
}

TEST_F(ProgramTest, SecondErrorInTheHandlerIsReportedInsteadOfTrapped) {
    withoutCatalog();
    // No key is queued for the prompt. The platform closes the window once nothing is left to
    // come, and that ends the wait.
    run([](Services& s) {
        s.run.line(162);
        s.run.trap().arm(HandlerEntry::CreateRanking);
        if (s.run.guard([&] {
                s.run.line(164);
                raise(errc::readPastEnd);
            }) == HandlerEntry::CreateRanking) {
            s.run.line(171);
            raise(errc::alreadyOpen);
        }
    });
    EXPECT_EQ(screen(), "|PEKEWIN6.SRC [171" + sjis(u8"行]:エラー[52]") + "|" +
                            sjis(u8"任意のキーを押してください"));
}

TEST_F(ProgramTest, ErrorsWhileTheProgramEndsAreDiscarded) {
    withoutCatalog();
    run([](Services& s) {
        s.run.line(5);
        raise(errc::overflow);
    });
    // One report only, although the console is gone when the end sequence runs.
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(screen(), "|PEKEWIN6.SRC [5" + sjis(u8"行]:エラー[6]") + "|" +
                            sjis(u8"任意のキーを押してください"));
}

TEST_F(ProgramTest, ConsoleThatCannotOpenGivesTheStartupMessage) {
    struct Failing : ScriptedPlatform {
        // clear() is called while the console opens, so the failure comes before the game could
        // start. The user gets a fixed text in a dialog, without a line or an error number.
        void clear(platform::Rgb) override { throw RunError{errc::systemFailure}; }
    } failing;
    bool ran = false;
    EXPECT_EQ(runProgram(
                  failing, [&](Services&) { ran = true; }, options),
              0);
    EXPECT_FALSE(ran);
    ASSERT_EQ(failing.messages.size(), 1u);
    EXPECT_EQ(failing.messages[0].first, "PEKEMARU.EXE");
    EXPECT_EQ(failing.messages[0].second, sjis(u8"メモリが足りません"));
}

// Every end of the program closes the file channels: an append channel gets its 0x1A.
class EndTest : public ProgramTest {
  protected:
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder;

    void SetUp() override {
        // A folder of this run's own: the suites of other builds may run this test at the
        // same time.
        std::string pattern = std::filesystem::temp_directory_path() / "pekemaru-end-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        // Leave the folder before deleting it; the next test would otherwise start in a directory
        // that no longer exists.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    // Binary mode keeps the CR, LF and 0x1A bytes as they are on disk. A file that cannot be
    // opened gives an empty string, which fails the comparison.
    static std::string fileBytes(const char* name) {
        std::ifstream file(name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
};

TEST_F(EndTest, EveryEndClosesTheChannelsAndExitsWith0) {
    using Ending = std::function<void(Services&, ScriptedPlatform&)>;
    const struct {
        const char* name;
        Ending ending;
        bool report;
    } cases[] = {
        {"the game returns", [](Services&, ScriptedPlatform&) {}, false},
        {"endProgram", [](Services& s, ScriptedPlatform&) { s.run.endProgram(0); }, false},
        {"window closed at a statement",
         [](Services& s, ScriptedPlatform& p) {
             p.push(ScriptedPlatform::of(EventKind::Close));
             for (;;)
                 s.run.step();
         },
         false},
        {"window closed during a wait",
         [](Services& s, ScriptedPlatform& p) {
             p.pushAt(p.now + 300, ScriptedPlatform::of(EventKind::Close));
             s.run.step();
             s.console.wait(200);
             // The wait itself returns at the close; it is this statement that ends the program,
             // so the line after it must not run.
             s.run.step();
             ADD_FAILURE() << "the statement after the wait ran";
         },
         false},
        {"window closed during line input",
         [](Services& s, ScriptedPlatform& p) {
             p.pushAt(p.now + 300, ScriptedPlatform::characters("AB"));
             p.pushAt(p.now + 600, ScriptedPlatform::of(EventKind::Close));
             s.console.inputLine("YOUR NAME=", PromptForm::TextAndQuestion);
             ADD_FAILURE() << "line input returned";
         },
         false},
        {"break",
         [](Services& s, ScriptedPlatform& p) {
             p.push(ScriptedPlatform::characters("\x03"));
             for (;;)
                 s.run.step();
         },
         true},
        {"error", [](Services&, ScriptedPlatform&) { raise(errc::fileNotFound); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform = ScriptedPlatform();
        // The file is opened for appending, so the X and 0x1A of the case before would otherwise
        // stay in front.
        std::filesystem::remove("RANK.DAT");
        const int status = run([&](Services& s) {
            // The game leaves the channel open in each case; the 0x1A can therefore come only from
            // the end of the program.
            s.files.open("RANK.DAT", FileMode::Append, ShareMode::Default, 1);
            s.files.beginPrint(1);
            s.files.printText("X", ItemSeparator::EndLine);
            c.ending(s, platform);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fileBytes("RANK.DAT"), "X\r\n\x1a");
        EXPECT_EQ(screen().find(sjis(u8"任意のキーを押してください")) != std::string::npos,
                  c.report);
        EXPECT_TRUE(platform.messages.empty());
    }
}

}  // namespace
}  // namespace pekemaru::testing

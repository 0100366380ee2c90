// pekemaru-set import --force killed at each rename of its commit (strace's fault injection
// sends the signal at the chosen rename): whoever comes next, the tool or the game, finds
// the old set or the new one, never a mix, and nothing of the killed run is left.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "child_process.h"
#include "game_fixture.h"
#include "game_harness.h"
#include "set_tool.h"

namespace pekemaru::testing {
namespace {

const char* const setFiles[] = {"QUIZ.Q",  "QUIZ.S1", "QUIZ.S2", "QUIZ.S3",     "QUIZ.S4",
                                "QUIZ.S5", "QUIZ.A",  "QUIZ.NO", "FILENAME.DAT"};

// The set's files and FILENAME.DAT as they stand.
std::vector<std::string> folderBytes() {
    std::vector<std::string> bytes;
    for (const char* name : setFiles)
        bytes.push_back(fileExists(name) ? readFile(name) : "(missing)");
    return bytes;
}

std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const std::string& name : directoryNames()) {
        if (name.starts_with(".pekemaru-set-")) names.push_back(name);
    }
    return names;
}

std::string table(std::string_view tag, int rows) {
    std::string text;
    for (int i = 1; i <= rows; ++i) {
        text += std::string(tag) + std::to_string(i) + ",1. あ,2. い,3. う,4. え,5. お," +
                std::to_string(6 - i) + "\r\n";
    }
    return text;
}

enum class Next { ToolCheck, ToolImport, Game };

struct KillCase {
    int signal;  // 0: the rename fails (EIO) instead, and the run puts the old set back
    int rename;  // the rename of the run at which it is stopped, from 1
    bool current;
    Next next;
};
void PrintTo(const KillCase& c, std::ostream* out) {
    *out << (c.signal == SIGKILL  ? "SIGKILL"
             : c.signal == SIGINT ? "SIGINT"
                                  : "EIO")
         << " at rename " << c.rename << (c.current ? " with --current" : "")
         << (c.next == Next::ToolCheck    ? ", then check"
             : c.next == Next::ToolImport ? ", then another import"
                                          : ", then the game");
}

class InterruptedImportTest : public GameTest, public ::testing::WithParamInterface<KillCase> {
  protected:
    void import(const std::vector<std::string>& arguments) {
        std::ostringstream out, err;
        ASSERT_EQ(set_tool::runSetTool(arguments, out, err), set_tool::exitFine) << out.str();
    }
};

TEST_P(InterruptedImportTest, LeavesTheOldSetOrTheNewOne) {
    const KillCase& c = GetParam();
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    writeFile("old.csv", table("旧", 3));
    writeFile("new.csv", table("新", 4));
    writeFile("other.csv", table("他", 2));
    writeSetName("OTHER");
    const std::vector<std::string> current =
        c.current ? std::vector<std::string>{"--current"} : std::vector<std::string>{};
    auto importing = [&](const char* table, bool force) {
        std::vector<std::string> arguments = {"-C", ".", "import"};
        if (force) arguments.push_back("--force");
        arguments.insert(arguments.end(), current.begin(), current.end());
        arguments.insert(arguments.end(), {table, "QUIZ"});
        return arguments;
    };
    import(importing("new.csv", false));
    const std::vector<std::string> newBytes = folderBytes();
    writeSetName("OTHER");
    import(importing("old.csv", true));
    const std::vector<std::string> oldBytes = folderBytes();

    // The first rename puts the intent in place; the set's files follow it.
    const std::string injected = c.signal == SIGKILL  ? "signal=SIGKILL"
                                 : c.signal == SIGINT ? "signal=SIGINT"
                                                      : "error=EIO";
    const std::string command =
        "strace -f -o /dev/null -e inject=rename,renameat,renameat2:" + injected +
        ":when=" + std::to_string(c.rename) + " " PEKEMARU_SET_PROGRAM " -C . import --force" +
        (c.current ? " --current" : "") + " new.csv QUIZ >/dev/null 2>&1";
    ASSERT_NE(std::system(command.c_str()), 0) << "the run was not stopped";
    if (c.signal == 0) {
        EXPECT_EQ(folderBytes(), oldBytes) << "the failed run did not put the old set back";
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    } else {
        ASSERT_FALSE(leftovers().empty()) << "stopped outside the commit";
    }

    std::string question;  // the game's first
    switch (c.next) {
        case Next::ToolCheck:
            EXPECT_EQ(std::system(PEKEMARU_SET_PROGRAM " -C . check QUIZ >/dev/null"), 0);
            break;
        case Next::ToolImport:
            EXPECT_EQ(std::system(PEKEMARU_SET_PROGRAM " -C . import other.csv OTHER >/dev/null"),
                      0);
            break;
        case Next::Game: {
            writeFile("FILENAME.DAT", c.current ? readFile("FILENAME.DAT") : setNameBytes("QUIZ"));
            player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
            player.when(
                "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
                [&](HeadlessPlatform& p) { question = rowFrom(p, 7, 20); });
            run();
            expectFinished();
            break;
        }
    }
    // The first rename puts the intent in place: from then on the run is new. SIGKILL ends
    // the run as the rename is entered, SIGINT once it has been made.
    const bool intentPlaced = c.signal == SIGKILL ? c.rename > 1 : c.signal == SIGINT;
    const std::vector<std::string>& expected = intentPlaced ? newBytes : oldBytes;
    if (c.next == Next::Game) {
        EXPECT_TRUE(question.starts_with(intentPlaced ? "新" : "旧")) << question;
    }
    std::vector<std::string> found = folderBytes();
    if (c.next == Next::Game) found.back() = expected.back();  // FILENAME.DAT named QUIZ
    EXPECT_EQ(found, expected);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

std::vector<KillCase> killCases() {
    std::vector<KillCase> cases;
    for (int signal : {SIGKILL, SIGINT, 0}) {
        for (int rename = 1; rename <= 9; ++rename)
            cases.push_back({signal, rename, false, Next::ToolCheck});
    }
    // FILENAME.DAT is the tenth rename of an import with --current.
    for (int rename : {2, 9, 10})
        cases.push_back({SIGKILL, rename, true, Next::ToolCheck});
    cases.push_back({0, 10, true, Next::ToolCheck});
    for (int rename : {1, 2, 5, 9}) {
        cases.push_back({SIGKILL, rename, false, Next::ToolImport});
        cases.push_back({SIGKILL, rename, false, Next::Game});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Kills, InterruptedImportTest, ::testing::ValuesIn(killCases()));

// An import killed while it checks the set in its temporary folder leaves that folder, named
// for the run; the next import removes every such folder of an ended run, so that a series
// of kills never piles them up.
TEST(InterruptedImport, KilledChecksLeaveNoPileInTheTemporaryFolder) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    ScratchDirectory directory;
    writeFile("new.csv", table("新", 4));
    std::filesystem::create_directory("tmp");
    const std::string run = "TMPDIR=" + std::filesystem::absolute("tmp").string() + " ";
    auto temporaries = [] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    };
    // The check's files are removed one by one (unlinkat), then its folder (rmdir).
    for (const char* kill : {"unlinkat:signal=SIGKILL:when=1", "unlinkat:signal=SIGKILL:when=5",
                             "rmdir:signal=SIGKILL:when=1"}) {
        SCOPED_TRACE(kill);
        const std::string command = run + "strace -f -o /dev/null -e inject=" + kill +
                                    " " PEKEMARU_SET_PROGRAM
                                    " -C . import --force new.csv QUIZ >/dev/null 2>&1";
        ASSERT_NE(std::system(command.c_str()), 0) << "the run was not stopped";
        EXPECT_EQ(temporaries().size(), 1u) << "the kill was not in the check, or the last "
                                               "run's folder stayed";
    }
    const std::string command = run + PEKEMARU_SET_PROGRAM
                                " -C . import --force new.csv QUIZ "
                                ">/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// Where the interrupted import cannot be finished, check says so rather than calling good
// a set of new questions with the old answers.
TEST(InterruptedImport, CheckDoesNotCallAnUnfinishedSetGood) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    ScratchDirectory directory;
    writeFile("old.csv", table("旧", 3));
    writeFile("new.csv",
              "新1,1. あ,2. い,3. う,4. え,5. お,1\r\n"
              "新2,1. あ,2. い,3. う,4. え,5. お,2\r\n"
              "新3,1. あ,2. い,3. う,4. え,5. お,3\r\n");
    std::ostringstream out, err;
    ASSERT_EQ(set_tool::runSetTool({"-C", ".", "import", "old.csv", "QUIZ"}, out, err),
              set_tool::exitFine);
    // The eighth rename is the answers': the questions and choices are new, the answers old.
    ASSERT_NE(
        std::system("strace -f -o /dev/null -e "
                    "inject=rename,renameat,renameat2:signal=SIGKILL:when=8 " PEKEMARU_SET_PROGRAM
                    " -C . import --force new.csv QUIZ >/dev/null 2>&1"),
        0);
    ASSERT_EQ(::chmod(".", 0555), 0);
    const int unprivileged = runInChild([] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 125;
        std::ostringstream report, usage;
        const int status = set_tool::runSetTool({"-C", ".", "check", "QUIZ"}, report, usage);
        return status == set_tool::exitProblems &&
                       report.str().find("interrupted") != std::string::npos
                   ? 0
                   : 1;
    });
    ASSERT_EQ(::chmod(".", 0755), 0);
    EXPECT_EQ(unprivileged, 0);
    // Who can write the folder finishes the import.
    EXPECT_EQ(set_tool::runSetTool({"-C", ".", "check", "QUIZ"}, out, err), set_tool::exitFine)
        << out.str();
    EXPECT_EQ(readFile("QUIZ.Q"), sjis("新1\r\n新2\r\n新3\r\n"));
    EXPECT_EQ(readFile("QUIZ.A"), "1\r\n2\r\n3\r\n");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pekemaru::testing

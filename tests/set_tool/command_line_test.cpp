// The program itself: exit statuses, usage errors on standard error, and the language of
// its messages by the locale.

#include <gtest/gtest.h>

#include <cstdlib>

#include "game_harness.h"

namespace pekemaru::testing {
namespace {

struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the program with `arguments` under the environment settings `environment` ("LANG=C
// ..."), in the working directory.
ProgramRun runProgram(const std::string& environment, const std::string& arguments) {
    const std::string command = "env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES " + environment +
                                " " PEKEMARU_SET_PROGRAM " " + arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile("out.txt"), readFile("err.txt")};
}

struct CommandCase {
    std::string label;
    std::string arguments;
    int status;
    std::string outStart;  // what standard output starts with
    bool usageOnError;     // a reason and the usage on standard error
};
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.label;
}

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {
  protected:
    ScratchDirectory directory;
};

TEST_P(CommandLineTest, ExitsWithItsStatus) {
    const CommandCase& c = GetParam();
    const ProgramRun run = runProgram("LANG=en_US.UTF-8", c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with(c.outStart)) << run.out;
    if (c.usageOnError) {
        EXPECT_TRUE(run.err.starts_with("pekemaru-set: ")) << run.err;
        EXPECT_NE(run.err.find("usage: pekemaru-set check NAME"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLineTest,
    ::testing::Values(
        CommandCase{"help", "--help", 0, "usage: pekemaru-set check NAME", false},
        CommandCase{"version", "--version", 0, "pekemaru-set (pekemaru) 6.0\n", false},
        CommandCase{"no command", "", 2, "", true},
        CommandCase{"unknown command", "play", 2, "", true},
        CommandCase{"unknown option", "check --fast QUIZ", 2, "", true},
        CommandCase{"missing operand", "import table.csv", 2, "", true},
        CommandCase{"bad count", "import --ask 0 table.csv QUIZ", 2, "", true},
        CommandCase{"a set with problems", "check NOSUCH", 1, "NOSUCH.Q: error: ", false},
        CommandCase{"an empty folder", "list", 0, "no sets here", false},
        // Such a name would make hidden files: "..Q", "...S1".
        CommandCase{"the set name .", "import table.csv .", 1, ".: error: ", false},
        CommandCase{"the set name ..", "import table.csv ..", 1, "..: error: ", false},
        CommandCase{"a set name in a folder, .", "import table.csv sub/.", 1,
                    "sub/.: error: ", false}));

TEST(MessagesLanguage, JapaneseUnlessTheLocaleNamesAnotherLanguage) {
    ScratchDirectory directory;
    const std::string english = "NOSUCH.Q: error: the file is missing";
    const std::string japanese = "NOSUCH.Q: エラー: ファイルがありません";
    struct Case {
        std::string environment;
        std::string start;
    };
    for (const Case& c : {Case{"", japanese}, Case{"LANG=C", japanese},
                          Case{"LC_ALL=C.UTF-8", japanese}, Case{"LANG=ja_JP.UTF-8", japanese},
                          Case{"LANG=en_US.UTF-8", english}, Case{"LC_MESSAGES=de_DE", english},
                          Case{"LANG=ja_JP.UTF-8 LC_ALL=en_GB.UTF-8", english}}) {
        SCOPED_TRACE(c.environment);
        const ProgramRun run = runProgram(c.environment, "check NOSUCH");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    }
}

}  // namespace
}  // namespace pekemaru::testing

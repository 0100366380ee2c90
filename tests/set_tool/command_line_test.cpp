// The program itself: the folder it works in, exit statuses, usage errors on standard error,
// the language and character set of its messages by the locale, and tables too large to be
// a set's.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "game_harness.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    // The exit status, or -1 when the shell could not be run or did not end normally; no case
    // expects -1, so that shows as a mismatch.
    int status;
    std::string out;
    std::string err;
};

// Runs the program with `arguments` under the environment settings `environment` ("LANG=C
// ..."), in the working directory, with HOME an empty folder "home" there and
// XDG_DATA_HOME unset unless `environment` sets them.
ProgramRun runProgram(const std::string& environment, const std::string& arguments) {
    // Built from the working directory of the moment, so the scratch folder has to be the current
    // one when this is called.
    const std::string home = (fs::current_path() / "home").string();
    // The order matters: env applies its settings from left to right, so a HOME or XDG_DATA_HOME
    // in `environment` comes later and wins. LC_ALL and LC_MESSAGES are cleared because either
    // would outrank the LANG a case sets. The whole text goes through the shell, which expands
    // "$(pwd)/data" in a case before env sees it.
    const std::string command =
        "env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u XDG_DATA_HOME HOME='" + home + "' " +
        environment + " " PEKEMARU_SET_PROGRAM " " + arguments + " >out.txt 2>err.txt";
    // std::system returns a wait status, not the exit code, so it has to be unpacked with the W
    // macros before it is compared with 0, 1 or 2.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile("out.txt"), readFile("err.txt")};
}

// Where the program keeps its sets under HOME when XDG_DATA_HOME is unset, written relative to the
// scratch folder so that cases can fill it and look into it.
const std::string playFolder = "home/.local/share/pekemaru";

// Makes one row of seven cells: csvRow("問1", "1") gives "問1,1. あ,2. い,3. う,4. え,5. お,1" and CR LF.
// The choices carry their numbers, so an answer from 1 to 5 matches the start of one of them.
std::string csvRow(std::string_view question, std::string_view answer) {
    // Nothing is quoted here, so a comma in `question` would shift the cells after it by one
    // column.
    return std::string(question) + ",1. あ,2. い,3. う,4. え,5. お," + std::string(answer) + "\r\n";
}

// The cases fill this with designated initializers, which must follow the order of declaration;
// moving a field breaks the cases that name it. Fields left out keep their defaults, which expect
// status 0 and a silent standard error.
struct CommandCase {
    std::string label;
    std::string arguments;
    int status = 0;
    // When a case leaves this out it is empty, and as each string starts with the empty one, the
    // check then passes for whatever was printed.
    std::string outStart;             // what standard output starts with
    std::vector<std::string> outHas;  // what it holds besides, in this order
    // Also decides about the other stream: true demands an empty standard output, false an empty
    // standard error.
    bool usageOnError = false;        // a reason and the usage on standard error
    // Goes after the LANG setting on the env command line, so a case could also replace the
    // language.
    std::string environment;          // besides LANG=en_US.UTF-8
    // Runs in the scratch folder after "home" is made and before the program starts. The default
    // does nothing, so the test can call it without a check; calling an empty std::function would
    // throw.
    std::function<void()> setUp = [] {};
    std::vector<std::string> filesAfter;  // files there when the program has ended
};
// GoogleTest finds this through the namespace of the argument and uses it to show the parameter of
// a failed case; without it the struct would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.label;
}

// Fills `folder` with one set for each outcome the cases need: QUIZ loads and is the current set,
// PLAIN loads with warnings, and BROKEN does not load.
void writeSets(const std::string& folder) {
    // Makes the missing parents too, which playFolder needs: of its path, the test has made just
    // "home".
    fs::create_directories(folder);
    // Kept as an absolute path, so that the way back does not depend on how deep `folder` is.
    const fs::path here = fs::current_path();
    // The writers below take bare set names and put the files into the working directory, so that
    // directory is changed for their sake.
    fs::current_path(folder);
    writeQuestionSet("QUIZ", numberedRows("問", 3));
    // Makes QUIZ the current set, which the list cases expect to see marked with "*".
    writeSetName("QUIZ");
    // Its choices carry no numbers: a warning, not an error.
    writeQuestionSet("PLAIN", {{"問1", {"あ", "い", "う", "え", "お"}, "1"}});
    // Written whole and then robbed of its answers file, so that the missing file is its one fault
    // and its three questions can still be counted.
    writeQuestionSet("BROKEN", numberedRows("壊", 3));
    fs::remove("BROKEN.A");
    // Without the way back, runProgram would take its "home" from inside `folder`, and the
    // relative paths of the case would miss their files.
    fs::current_path(here);
}

// Two good rows, hence the "2 questions" in the import cases that use this table.
void writeTable() {
    writeFile("table.csv", csvRow("問1", "1") + csvRow("問2", "2"));
}

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {
  protected:
    // GoogleTest makes a new fixture for each case, so files written by one case are not seen by
    // the next.
    ScratchDirectory directory;
};

TEST_P(CommandLineTest, ExitsWithItsStatus) {
    const CommandCase& c = GetParam();
    // HOME exists but stays empty unless setUp fills it, so the cases for a new user find no play
    // folder below it.
    fs::create_directory("home");
    c.setUp();
    // The language is fixed to English because the expected texts are English; the case's own
    // settings follow and would win.
    const ProgramRun run = runProgram("LANG=en_US.UTF-8 " + c.environment, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with(c.outStart)) << run.out;
    // The search for a part begins where the part before it was found, which is what makes the
    // order count. It begins at that part's first character, so two parts may overlap in the
    // output.
    std::size_t at = 0;
    for (const std::string& part : c.outHas) {
        at = run.out.find(part, at);
        EXPECT_NE(at, std::string::npos) << "no \"" << part << "\" in order in:\n" << run.out;
        // Once a part is missing there is no position to go on from, and the parts after it would
        // fail as mere echoes of the first failure.
        if (at == std::string::npos) break;
    }
    // A wrong command line is answered on standard error alone. Problems with sets and tables
    // belong to the report on standard output, so a case with status 1 still expects standard
    // error to be empty.
    if (c.usageOnError) {
        EXPECT_TRUE(run.err.starts_with("pekemaru-set: ")) << run.err;
        EXPECT_NE(run.err.find("usage: pekemaru-set [-C FOLDER] check"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_EQ(run.err, "");
    }
    for (const std::string& file : c.filesAfter)
        EXPECT_TRUE(fileExists(file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLineTest,
    ::testing::Values(
        CommandCase{.label = "help",
                    .arguments = "--help",
                    .outStart = "usage: pekemaru-set [-C FOLDER] check [--strict] NAME",
                    .outHas = {"~/.local/share/pekemaru", "-C, --folder FOLDER"}},
        CommandCase{.label = "version",
                    .arguments = "--version",
                    .outStart = "pekemaru-set (pekemaru) 6.0\n"},
        CommandCase{.label = "no command", .arguments = "", .status = 2, .usageOnError = true},
        CommandCase{
            .label = "unknown command", .arguments = "play", .status = 2, .usageOnError = true},
        CommandCase{.label = "unknown option",
                    .arguments = "check --fast QUIZ",
                    .status = 2,
                    .usageOnError = true},
        CommandCase{.label = "missing operand",
                    .arguments = "import table.csv",
                    .status = 2,
                    .usageOnError = true},
        CommandCase{.label = "bad count",
                    .arguments = "import --ask 0 table.csv QUIZ",
                    .status = 2,
                    .usageOnError = true},
        // Such a name would make hidden files: "..Q", "...S1".
        CommandCase{.label = "the set name .",
                    .arguments = "import table.csv .",
                    .status = 1,
                    .outStart = ".: error: ",
                    .setUp = writeTable},
        CommandCase{.label = "the set name ..",
                    .arguments = "import table.csv ..",
                    .status = 1,
                    .outStart = "..: error: ",
                    .setUp = writeTable},
        CommandCase{.label = "a set name in a folder, .",
                    .arguments = "import table.csv sub/.",
                    .status = 1,
                    .outStart = "sub/.: error: ",
                    .setUp = writeTable},
        CommandCase{.label = "-C without a folder",
                    .arguments = "check Q -C",
                    .status = 2,
                    .usageOnError = true},
        CommandCase{.label = "two folders for list",
                    .arguments = "-C a list b",
                    .status = 2,
                    .usageOnError = true},
        // The play folder: a first import sets it up as the game's first start does.
        CommandCase{.label = "import into the play folder of a new user",
                    .arguments = "import table.csv QUIZ",
                    .outStart = "QUIZ: written in ",
                    .outHas = {".local/share/pekemaru, 2 questions"},
                    .setUp = writeTable,
                    .filesAfter = {playFolder + "/QUIZ.Q", playFolder + "/QUIZ.NO",
                                   playFolder + "/SAMPLE.Q", playFolder + "/FILENAME.DAT",
                                   playFolder + "/o.wav"}},
        CommandCase{.label = "import into the play folder under XDG_DATA_HOME",
                    .arguments = "import table.csv QUIZ",
                    .environment = "XDG_DATA_HOME=\"$(pwd)/data\"",
                    .setUp = writeTable,
                    .filesAfter = {"data/pekemaru/QUIZ.Q", "data/pekemaru/SAMPLE.Q"}},
        CommandCase{.label = "check in the play folder",
                    .arguments = "check QUIZ",
                    .outStart = "QUIZ: 3 questions",
                    .setUp = [] { writeSets(playFolder); }},
        CommandCase{.label = "-C before the command",
                    .arguments = "-C sets import table.csv NEW",
                    .outStart = "NEW: written in sets, 2 questions",
                    .setUp =
                        [] {
                            writeTable();
                            // Has to be there beforehand: -C does not create its folder, as the
                            // next case shows.
                            fs::create_directory("sets");
                        },
                    .filesAfter = {"sets/NEW.Q"}},
        CommandCase{.label = "-C naming a folder that is not there",
                    .arguments = "-C sets import table.csv NEW",
                    .status = 1,
                    .outStart = "sets: error: there is no such folder",
                    .setUp = writeTable},
        CommandCase{.label = "--folder after the command",
                    .arguments = "check --folder=sets QUIZ",
                    .outStart = "QUIZ: 3 questions",
                    .setUp = [] { writeSets("sets"); }},
        // Exit statuses: what was written is 0 even with warnings; check --strict is 1.
        CommandCase{
            .label = "import with warnings",
            .arguments = "-C sets import plain.csv PLAIN2",
            .outHas = {"warning: no choice in this file starts with 1", "PLAIN2: written in sets"},
            .setUp =
                [] {
                    fs::create_directory("sets");
                    // The row has its seven cells, but no choice begins with the answer 1, so the
                    // table is written with a warning.
                    writeFile("plain.csv", "問1,あ,い,う,え,お,1\r\n");
                },
            .filesAfter = {"sets/PLAIN2.Q"}},
        CommandCase{.label = "export with warnings",
                    .arguments = "-C sets export PLAIN plain.csv",
                    .outHas = {"warning: ", "plain.csv: written, 1 questions"},
                    .setUp = [] { writeSets("sets"); },
                    .filesAfter = {"plain.csv"}},
        CommandCase{.label = "check with warnings",
                    .arguments = "-C sets check PLAIN",
                    .outHas = {"sets/PLAIN.S1: warning: ", "PLAIN: 1 questions, 5 warning(s)"},
                    .setUp = [] { writeSets("sets"); }},
        CommandCase{.label = "check --strict with warnings",
                    .arguments = "-C sets check --strict PLAIN",
                    .status = 1,
                    .outHas = {"5 warning(s)"},
                    .setUp = [] { writeSets("sets"); }},
        CommandCase{.label = "check with an error",
                    .arguments = "-C sets check BROKEN",
                    .status = 1,
                    .outStart = "sets/BROKEN.A: error: the file is missing",
                    .setUp = [] { writeSets("sets"); }},
        // Names: without the extension, a missing set told once with the close ones.
        CommandCase{.label = "check NAME.Q",
                    .arguments = "-C sets check QUIZ.Q",
                    .outStart = "QUIZ.Q: warning: the game adds the extensions itself: this is "
                                "the set QUIZ",
                    .outHas = {"QUIZ: 3 questions, 1 warning(s): the set loads and plays\n"},
                    .setUp = [] { writeSets("sets"); }},
        CommandCase{.label = "check a set that is not there",
                    .arguments = "-C sets check quix",
                    .status = 1,
                    .outStart = "quix: error: no set of this name is in sets\n"
                                "  close names there: QUIZ\n",
                    .setUp = [] { writeSets("sets"); }},
        CommandCase{.label = "check a name with a wildcard",
                    .arguments = "-C sets check 'a*b'",
                    .status = 1,
                    .outStart = "sets/a*b: error: the name holds * or ?",
                    .outHas = {"\na*b: 1 error(s), 0 warning(s)"},
                    .setUp = [] { writeSets("sets"); }},
        CommandCase{.label = "import a table that cannot be read",
                    .arguments = "-C sets import nothing.csv NEW",
                    .status = 1,
                    .outStart = "nothing.csv: error: the table cannot be read: No such file or "
                                "directory\nNEW: nothing written\n"},
        // list: a play folder yet to come, a FILENAME.DAT naming a set that does not load.
        CommandCase{.label = "list of a play folder not made yet",
                    .arguments = "list",
                    .outHas = {".local/share/pekemaru: the play folder does not exist yet: the "
                               "game makes it at its first start"}},
        CommandCase{.label = "list of a folder that is not there",
                    .arguments = "list nowhere",
                    .status = 1,
                    .outStart = "nowhere: error: there is no such folder\n"},
        CommandCase{
            .label = "list of the play folder",
            .arguments = "list",
            .status = 1,
            .outHas = {"(the play folder):\n", "  BROKEN  3 questions, does not load",
                       "  PLAIN  1 questions, loads, 0 error(s), 5 warning(s)\n",
                       "* QUIZ  3 questions, loads", "* the current set (FILENAME.DAT): QUIZ"},
            .setUp = [] { writeSets(playFolder); }},
        CommandCase{.label = "list with FILENAME.DAT naming NAME.Q",
                    .arguments = "-C sets list",
                    .status = 1,
                    .outHas = {"! the current set (FILENAME.DAT): QUIZ.Q does not load: when a "
                               "game starts, the game beeps, shows \"ファイルが見つかりません。\"",
                               "type QUIZ at the set-name prompt"},
                    .setUp =
                        [] {
                            writeSets("sets");
                            // Must follow writeSets, which has already written a FILENAME.DAT
                            // naming QUIZ and would overwrite this one.
                            writeFile("sets/FILENAME.DAT", setNameBytes("QUIZ.Q"));
                        }},
        CommandCase{.label = "list with an empty FILENAME.DAT",
                    .arguments = "list sets",
                    .status = 1,
                    .outHas = {"! FILENAME.DAT holds no set name: the game stops at its title "
                               "screen with run-time error 54"},
                    .setUp = [] {
                        writeSets("sets");
                        // Empties the file writeSets made. A file that is there but holds no name
                        // is a case of its own, different from a name that does not load.
                        writeFile("sets/FILENAME.DAT", "");
                    }}));

// The EUC-JP locale, made from the system's locale sources into `folder`.
bool makeEucJpLocale(const std::string& folder) {
    // The last part of the path is the name LANG must give, and its folder is the one LOCPATH must
    // name, for the C library to find the locale.
    const std::string command =
        "localedef -i ja_JP -f EUC-JP '" + folder + "/ja_JP.eucJP' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1;  // 1: warnings only
}

TEST(MessagesLanguage, JapaneseUnlessTheLocaleNamesAnotherLanguage) {
    ScratchDirectory directory;
    // Must exist, or the program would complain of the missing folder instead of the missing set.
    fs::create_directory("sets");
    fs::create_directory("locales");
    // Without the locale the EUC-JP case would fail for a reason outside the program, so the test
    // stops here and names the package.
    ASSERT_TRUE(makeEucJpLocale((fs::current_path() / "locales").string()))
        << "localedef cannot make ja_JP.eucJP (package locales)";
    const std::string english = "NOSUCH: error: no set of this name is in sets";
    const std::string japanese = "NOSUCH: エラー: この名前の問題集は sets にありません";
    // The same in EUC-JP: エラー, この名前の問題集は, にありません.
    const std::string eucJp =
        "NOSUCH: \xA5\xA8\xA5\xE9\xA1\xBC: "
        "\xA4\xB3\xA4\xCE\xCC\xBE\xC1\xB0\xA4\xCE\xCC\xE4\xC2\xEA\xBD\xB8"
        "\xA4\xCF sets \xA4\xCB\xA4\xA2\xA4\xEA\xA4\xDE\xA4\xBB\xA4\xF3";
    struct Case {
        std::string environment;
        std::string start;
    };
    // No locale, C and C.UTF-8 name no language and give Japanese, while de_DE gives English like
    // the other foreign languages. LC_ALL outranks LANG, so ja_JP.UTF-8 with LC_ALL=en_GB.UTF-8 is
    // English. The last case changes the character set, not the language.
    for (const Case& c :
         {Case{"", japanese}, Case{"LANG=C", japanese}, Case{"LC_ALL=C.UTF-8", japanese},
          Case{"LANG=ja_JP.UTF-8", japanese}, Case{"LANG=en_US.UTF-8", english},
          Case{"LC_MESSAGES=de_DE", english}, Case{"LANG=ja_JP.UTF-8 LC_ALL=en_GB.UTF-8", english},
          Case{"LOCPATH=\"$(pwd)/locales\" LANG=ja_JP.eucJP", eucJp}}) {
        SCOPED_TRACE(c.environment);
        // No "home" is made in this test; -C sets tells the program where to look instead.
        const ProgramRun run = runProgram(c.environment, "-C sets check NOSUCH");
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    }
}

// The program on `arguments`, its output in out.txt; its exit status and its peak memory.
struct MeasuredRun {
    // Keeps -1 when the wait fails or a signal ends the child.
    int status = -1;
    // The unit is that of ru_maxrss on Linux.
    long maxResidentKilobytes = 0;
};
// Starts the program without a shell between, so that the process waited for, and measured, is the
// program itself.
MeasuredRun runMeasured(const std::vector<std::string>& arguments) {
    // execv wants pointers to non-const characters but does not write through them. The pointers
    // borrow from `arguments`, which outlives the call.
    std::vector<char*> argv = {const_cast<char*>(PEKEMARU_SET_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // _exit leaves the child without flushing the output buffers it copied from the test or
        // running the test's exit handlers. Status 126 means the redirection failed, 127 that the
        // program could not be started.
        if (std::freopen("out.txt", "w", stdout) == nullptr) ::_exit(126);
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    // Unlike waitpid, wait4 also hands over the resource usage of this one child.
    if (::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
        run.maxResidentKilobytes = usage.ru_maxrss;
    }
    return run;
}

// A table far beyond a set's size is refused after a bounded read, not read whole: the
// memory it takes stays that of a small table's import, give or take a few megabytes.
TEST(HugeTables, AreRefusedWithoutBeingReadWhole) {
    ScratchDirectory directory;
    writeFile("small.csv", csvRow("問1", "1"));
    // The yardstick: the peak memory of an import that succeeds with a single row, which already
    // includes the program's own code and libraries.
    const MeasuredRun small = runMeasured({"-C", ".", "import", "small.csv", "SMALL"});
    ASSERT_EQ(small.status, 0) << readFile("out.txt");

    {
        // One gigabyte of zero bytes, without taking the disk's space.
        std::ofstream("huge.csv");
        // Growing the empty file leaves a hole that reads as zeros. The size is 1,073,741,824
        // bytes, 256 times the 4 MiB limit.
        fs::resize_file("huge.csv", std::uintmax_t{1} << 30);
    }
    // A device is not read at all: only a regular file is a table.
    for (const auto& [table, reason] :
         {std::pair{"huge.csv", "the table is larger than 4 MiB"},
          std::pair{"/dev/zero", "the table is not a file but a pipe, a device or a socket"}}) {
        SCOPED_TRACE(table);
        const MeasuredRun huge = runMeasured({"-C", ".", "import", table, "HUGE"});
        EXPECT_EQ(huge.status, 1);
        EXPECT_NE(readFile("out.txt").find(reason), std::string::npos) << readFile("out.txt");
        // The allowance is 40,960 kilobytes, or 40 MiB. Holding the whole gigabyte would add about
        // 1,048,576 kilobytes, so the margin absorbs noise but not a full read.
        EXPECT_LT(huge.maxResidentKilobytes - small.maxResidentKilobytes, 40 * 1024);
        EXPECT_FALSE(fileExists("HUGE.Q"));
    }
}

}  // namespace
}  // namespace pekemaru::testing

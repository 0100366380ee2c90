// The real program's command line: what it prints, how it ends and what it leaves in the
// play folder. Runs with standard input and output as files, or on a pseudo-terminal for
// the cases that reach the title screen. Skipped until the program is built.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pseudo_terminal.h"
#include "support/file_bytes.h"
#include "support/readable_copy.h"
#include "support/time_scale.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so a case can place a file deep in a folder tree that does not
// exist yet, such as state/pekemaru/audio-problem. An existing file is replaced. The stream is a
// temporary that closes at the end of its statement, so the bytes are written before the program
// under test starts.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder that does not exist gives the empty set instead of an exception, so an expectation of
// no names holds both when the program never made the folder and when it left it empty. Subfolders
// are listed too, so an unexpected one makes the comparison fail.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct Outcome {
    // Starts at -1, which WIFEXITED does not take for a normal exit. A run that timed out or never
    // reached its screen therefore stops at the caller's assertion and is not read as exit status
    // 0.
    int status = -1;  // wait status
    std::string out;
    std::string err;
};

constexpr uid_t nobody = 65534;  // user and group

// The program with standard input from /dev/null and its output into files; with
// `unprivileged` as the user nobody (root would ignore the folders' modes).
Outcome runWithFiles(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment, const fs::path& directory,
                     const fs::path& scratch, bool unprivileged) {
    const fs::path out = scratch / "stdout";
    const fs::path err = scratch / "stderr";
    // The argument arrays of execve hold pointers to writable characters, so the constant
    // parameters are copied. The pointers lead into the strings of args and env, which must not be
    // changed or resized once argv and envp are built.
    std::vector<std::string> args = arguments;
    std::vector<std::string> env = environment;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // execve finds the end of each array by a null pointer, here and for envp below.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The arrays are complete before the fork, so the child has only system calls left to make
    // before it becomes the program.
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Statuses 125 to 127 mark a child that failed before the program ran. The cases expect 0,
        // 1 or 2, so such a failure shows as a wrong status. _exit ends the child without running
        // the test program's exit handlers or flushing its buffers a second time.
        if (in < 0 || o < 0 || e < 0 || chdir(directory.c_str()) != 0) _exit(126);
        // The files were opened under the original user with mode 0600. The descriptors stay
        // usable after the change to nobody below, who could not open these files by name.
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        setsid();  // no controlling terminal
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The supplementary groups are emptied so that none of root's memberships opens a
        // folder the case means to close. Without root nothing is switched, since folder modes
        // already bind the current user.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(125);
        }
        // The program sees exactly the variables in envp and nothing of the tester's own
        // environment. A DISPLAY set on the developer's desktop, for example, cannot turn the
        // no-display cases into a window. execve returns only on failure, which leads to the 127
        // below.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Outcome outcome;
    // The steady clock keeps the deadline unaffected by changes to the system time. The limit goes
    // through scaled, so it is not a fixed 20 seconds in every set-up.
    const auto limit = std::chrono::steady_clock::now() + scaled(std::chrono::seconds(20));
    for (;;) {
        // With WNOHANG the call returns 0 at once while the child still runs, so the loop can
        // watch the deadline between checks.
        const pid_t done = waitpid(pid, &outcome.status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > limit) {
            // The killed child must still be waited for, or it would remain as a zombie. That
            // second wait stores a death by SIGKILL in the status, which is then replaced by -1,
            // the mark of a run without a result.
            kill(pid, SIGKILL);
            waitpid(pid, &outcome.status, 0);
            outcome.status = -1;
            break;
        }
        // With zero descriptors to watch, poll is just a pause of 5 milliseconds between two
        // checks.
        pollfd none{-1, 0, 0};
        poll(&none, 0, 5);
    }
    // Read only after the child has ended, when it can add nothing more to either file.
    outcome.out = fileBytes(out);
    outcome.err = fileBytes(err);
    return outcome;
}

// What is done on the terminal: wait until the screen shows `show`, then type `keys`.
struct Step {
    // Steps run in order, and each waits for its text before its keys go out. A key sent ahead of
    // its screen could be taken by the screen before it.
    const char* show;
    const char* keys;
};

// Standard error goes to a file, which keeps the notes at the end apart from what is drawn on the
// screen. Standard output is the terminal itself, so out stays empty here and the caller checks it
// only for runs with files. With no steps, as for TERM=dumb, the function goes straight to waiting
// for the exit.
Outcome runOnTerminal(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const fs::path& directory,
                      const fs::path& scratch, const std::vector<Step>& steps) {
    const fs::path err = scratch / "stderr";
    Outcome outcome;
    ProgramOnTerminal program(arguments, environment, directory.string(), 80, 24, err.string());
    for (const Step& step : steps) {
        if (!program.waitFor(step.show)) {
            // Records the missing text and returns with the status still at -1, so the caller's
            // check for a normal exit fails as well and ends the test there.
            ADD_FAILURE() << "the screen never showed " << step.show;
            return outcome;
        }
        program.type(step.keys);
    }
    outcome.status = program.waitForExit();
    outcome.err = fileBytes(err);
    return outcome;
}

// The data files every new play folder receives.
const std::set<std::string> installedData{
    "FILENAME.DAT", "SAMPLE.A",  "SAMPLE.NO", "SAMPLE.Q", "SAMPLE.S1", "SAMPLE.S2",
    "SAMPLE.S3",    "SAMPLE.S4", "SAMPLE.S5", "no.wav",   "o.wav",     "x.wav",
};

// Takes the set by value, so the shared installedData stays unchanged. Adding RANK.DAT to its 12
// names gives the 13 expected after a first start that reaches the title.
std::set<std::string> withNames(std::set<std::string> names,
                                std::initializer_list<const char*> more) {
    for (const char* name : more)
        names.insert(name);
    return names;
}

std::set<std::string> withoutNames(std::set<std::string> names,
                                   std::initializer_list<const char*> less) {
    for (const char* name : less)
        names.erase(name);
    return names;
}

// One run: in the folder "here" (the working directory), with XDG_DATA_HOME at "data"
// and HOME at "home", all inside one scratch folder.
struct Folders {
    fs::path scratch;
    fs::path here;
    fs::path data;
    fs::path home;
    // Holds only while XDG_DATA_HOME points at data. A case that changes that variable has to look
    // for the play folder itself in its check function.
    fs::path userFolder() const { return data / "pekemaru"; }
};

// The table fills this with designated initializers, which C++ accepts only in the order of
// declaration, so a new field's position fixes where the cases may name it. Fields left out keep
// their defaults, and an empty out or errs is itself an expectation: that stream must then be
// empty (out only for runs with files).
struct CommandCase {
    const char* what;
    std::vector<std::string> arguments;  // after the program; "{here}" is replaced
    bool onTerminal = false;
    std::vector<Step> steps;                      // on the terminal
    std::vector<std::string> environment;         // besides PATH, LANG, HOME, XDG_DATA_HOME
    std::function<void(const Folders&)> prepare;  // before the run
    // Passed on only to runWithFiles; a run on the terminal keeps the tester's user.
    bool unprivileged = false;                    // run as the user nobody (when root)
    int exitStatus = 0;
    std::string out;                                 // standard output starts with it
    std::vector<std::string> errs;                   // standard error holds each; none: empty
    // Without a value the folder is not looked at. An empty set is a real expectation: the folder
    // must be missing or have nothing in it.
    std::optional<std::set<std::string>> userFiles;  // the user folder's files afterwards
    std::function<void(const Folders&)> check;       // more about the folders afterwards
};

// Puts the run's real paths where the table could only write placeholders, because the folders are
// made after the table. Both placeholders are six characters long, hence the 6: "{here}/missing"
// becomes the path of here followed by "/missing". Each search starts again from the beginning, so
// a path that itself contained a placeholder would keep the loop going for ever.
std::string replaced(std::string text, const Folders& folders) {
    for (std::size_t at; (at = text.find("{here}")) != std::string::npos;)
        text.replace(at, 6, folders.here.string());
    for (std::size_t at; (at = text.find("{data}")) != std::string::npos;)
        text.replace(at, 6, folders.data.string());
    return text;
}

// Only the first line of the English help. Standard output is compared by its beginning, so the
// rest of the help can change without touching this case.
const std::string usage = "Usage: pekemaru [--window | --terminal] [FOLDER]\n";
const std::string tryHelp = "Try 'pekemaru --help' for more information.\n";
const std::string noTerminal = "standard input and output are not a terminal";
const std::string noDisplay = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
// The start-up message of a lack of memory, which none of these failures is.
const std::string outOfMemory = "メモリが足りません";

// The set QUIZ, whose question file is missing.
void setWithoutQuestions(const Folders& f) {
    // Writes the seven other files of the set, so that QUIZ.Q is the only one missing and must be
    // the one the error names.
    writeFile(f.here / "FILENAME.DAT", "QUIZ\r\n");
    for (const char* ext : {".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"})
        writeFile(f.here / (std::string("QUIZ") + ext), "1\r\n");
}

// The set QUIZ of one question, and no sound files.
void oneQuestion(const Folders& f) {
    // All eight files of the set with one line each, so loading succeeds and the question appears.
    // Its text, "Which?", is what the steps below wait for. The folder gets no .wav file, which is
    // what brings out the note about no.wav.
    writeFile(f.here / "FILENAME.DAT", "QUIZ\r\n");
    writeFile(f.here / "QUIZ.Q", "Which?\r\n");
    for (const char* ext : {".S1", ".S2", ".S3", ".S4", ".S5"})
        writeFile(f.here / (std::string("QUIZ") + ext), "choice\r\n");
    writeFile(f.here / "QUIZ.A", "1\r\n");
    writeFile(f.here / "QUIZ.NO", "1\r\n");
}

// The first question is asked, then Ctrl+C and a key end the program.
const std::vector<Step> firstQuestionThenBreak{
    {"HIT ANY KEY", "a"}, {"Which?", "\x03"}, {"任意のキーを押してください", "x"}};

// The cases do not depend on one another: each runs in fresh folders, and its strings pass through
// replaced just before use. Several messages are given only in part, because standard error is
// searched for them and not compared whole.
std::vector<CommandCase> commandCases() {
    return {
        {.what = "--help", .arguments = {"--help"}, .out = usage, .errs = {}},
        {.what = "--version",
         .arguments = {"--version"},
         .out = std::string("pekemaru ") + PEKEMARU_VERSION + "\n"},
        {.what = "an unknown option",
         .arguments = {"--bogus"},
         .exitStatus = 2,
         .errs = {"pekemaru: unknown option '--bogus'\n" + tryHelp}},
        {.what = "two FOLDERs",
         .arguments = {"{here}", "{here}"},
         .exitStatus = 2,
         .errs = {"pekemaru: only one FOLDER can be given\n" + tryHelp}},
        {.what = "a FOLDER and --user-folder",
         .arguments = {"--user-folder", "{here}"},
         .exitStatus = 2,
         .errs = {"'--user-folder' and a FOLDER exclude each other\n" + tryHelp},
         .userFiles = std::set<std::string>{}},
        {.what = "a missing folder",
         .arguments = {"{here}/missing"},
         .exitStatus = 2,
         .errs = {"pekemaru: cannot play in '{here}/missing': there is no such folder\n" +
                  tryHelp}},
        {.what = "a file for a folder",
         .arguments = {"{here}/FILENAME.DAT"},
         .prepare = [](const Folders& f) { writeFile(f.here / "FILENAME.DAT", "QUIZ\r\n"); },
         .exitStatus = 2,
         .errs = {"cannot play in '{here}/FILENAME.DAT': it is not a folder\n"}},
        {.what = "no display and no terminal",
         .arguments = {},
         .exitStatus = 1,
         .errs = {"pekemaru: cannot start: " + noDisplay + ", and " + noTerminal + "\n"}},
        {.what = "TERM=dumb",
         .arguments = {"--terminal", "."},
         .onTerminal = true,
         .environment = {"TERM=dumb"},
         .exitStatus = 1,
         .errs = {"pekemaru: cannot start: "}},
        {.what = "--window without a display",
         .arguments = {"--window"},
         .exitStatus = 1,
         .errs = {"pekemaru: cannot start: " + noDisplay + "\n"}},
        {.what = "--window on a display that is not there",
         .arguments = {"--window"},
         .environment = {"DISPLAY=:9999"},
         .exitStatus = 1,
         .errs = {"pekemaru: cannot start: cannot open the display (DISPLAY=:9999): "
                  "no X server or Wayland compositor accepted the connection\n"}},
        {.what = "--terminal without a terminal",
         .arguments = {"--terminal"},
         .exitStatus = 1,
         .errs = {"pekemaru: cannot start: " + noTerminal + "\n"}},
        {.what = "a read-only XDG_DATA_HOME: the real reason",
         .arguments = {"--terminal"},
         .prepare = [](const Folders& f) { fs::permissions(f.data, fs::perms(0555)); },
         .unprivileged = true,
         .exitStatus = 1,
         .errs = {"pekemaru: cannot create the play folder '{data}/pekemaru': Permission "
                  "denied\n"},
         .userFiles = std::set<std::string>{}},
        {.what = "--user-folder without a terminal: the folder is ready anyway",
         .arguments = {"--user-folder", "--terminal"},
         .exitStatus = 1,
         .errs = {"pekemaru: cannot start: " + noTerminal + "\n"},
         .userFiles = installedData},
        {.what = "no argument, empty HOME: filled, then the title screen",
         .arguments = {},
         .onTerminal = true,
         .steps = {{"HIT ANY KEY", "q"}},
         .environment = {"XDG_DATA_HOME="},
         .check =
             [](const Folders& f) {
                 // XDG_DATA_HOME is set but empty here, which counts as not set, so the play
                 // folder lies under HOME and userFolder() would point to the wrong place.
                 EXPECT_EQ(namesIn(f.home / ".local/share/pekemaru"),
                           withNames(installedData, {"RANK.DAT"}));
             }},
        {.what = "--user-folder, first start: filled, then the title screen",
         .arguments = {"--user-folder", "--terminal"},
         .onTerminal = true,
         .steps = {{"HIT ANY KEY", "q"}},
         .userFiles = withNames(installedData, {"RANK.DAT"}),
         .check =
             [](const Folders& f) {
                 // The list of names alone would also accept empty or cut-off copies, so three of
                 // the files are compared byte for byte with their source.
                 for (const char* name : {"FILENAME.DAT", "SAMPLE.Q", "x.wav"}) {
                     EXPECT_EQ(fileBytes(f.userFolder() / name),
                               fileBytes(fs::path(PEKEMARU_DATA) / name))
                         << name;
                 }
             }},
        {.what = "--user-folder, set up before: left as the player keeps it",
         .arguments = {"--terminal", "--user-folder"},
         .onTerminal = true,
         .steps = {{"HIT ANY KEY", "q"}},
         .prepare =
             [](const Folders& f) {
                 // The lower-case name still counts as FILENAME.DAT, so the folder is taken as set
                 // up and nothing is copied in. Afterwards it holds these two files and RANK.DAT,
                 // not the 13 names of a first start.
                 writeFile(f.userFolder() / "filename.dat", "SAMPLE\r\n");
                 writeFile(f.userFolder() / "SAMPLE.Q", "mine\r\n");
             },
         .userFiles = std::set<std::string>{"filename.dat", "SAMPLE.Q", "RANK.DAT"},
         .check =
             [](const Folders& f) {
                 EXPECT_EQ(fileBytes(f.userFolder() / "SAMPLE.Q"), "mine\r\n");
             }},
        {.what = "--user-folder without FILENAME.DAT: completed, nothing overwritten",
         .arguments = {"--terminal", "--user-folder"},
         .onTerminal = true,
         .steps = {{"HIT ANY KEY", "q"}},
         .prepare =
             [](const Folders& f) {
                 // FILENAME.DAT is absent, so the folder is filled, but around what is there:
                 // sample.q stands for SAMPLE.Q in spite of its case, and no.wav stays although it
                 // is no sound file.
                 writeFile(f.userFolder() / "sample.q", "my own\r\n");
                 writeFile(f.userFolder() / "no.wav", "not a wave");
             },
         .userFiles =
             withNames(withoutNames(installedData, {"SAMPLE.Q"}), {"sample.q", "RANK.DAT"}),
         .check =
             [](const Folders& f) {
                 // The one file here that has to come from the installed data; the two below must
                 // keep the player's bytes.
                 EXPECT_EQ(fileBytes(f.userFolder() / "FILENAME.DAT"),
                           fileBytes(fs::path(PEKEMARU_DATA) / "FILENAME.DAT"));
                 EXPECT_EQ(fileBytes(f.userFolder() / "sample.q"), "my own\r\n");
                 EXPECT_EQ(fileBytes(f.userFolder() / "no.wav"), "not a wave");
             }},
        {.what = "FOLDER without FILENAME.DAT: the report, then the file and folder named",
         .arguments = {"--terminal", "{here}"},
         .onTerminal = true,
         .steps = {{"任意のキーを押してください", "x"}},
         .errs = {"pekemaru: the game stopped (error 63 at line 129, ファイルが見つかりません): "
                  "FILENAME.DAT was not found in {here}\n",
                  "'pekemaru' alone plays in a folder of your own with the sample set\n"},
         .userFiles = std::set<std::string>{}},
        {.what = "a set whose question file is missing",
         .arguments = {"--terminal", "."},
         .onTerminal = true,
         .steps = {{"HIT ANY KEY", "a"},
                   {"ファイルが見つかりません。", "\x03"},
                   {"任意のキーを押してください", "x"}},
         .prepare = setWithoutQuestions,
         .errs = {"pekemaru: the question set \"QUIZ\" could not be loaded (error 63 at line 99): "
                  "QUIZ.Q was not found in {here}\n"}},
        {.what = "a sound file missing",
         .arguments = {"--terminal", "."},
         .onTerminal = true,
         .steps = firstQuestionThenBreak,
         .environment = {"SDL_AUDIODRIVER=dummy"},
         .prepare = oneQuestion,
         .errs = {"pekemaru: a sound effect was silent: no.wav was not found in {here}\n"}},
        {.what = "no audio output",
         .arguments = {"--terminal", "."},
         .onTerminal = true,
         .steps = firstQuestionThenBreak,
         .environment = {"SDL_AUDIODRIVER=no-such-driver"},
         .prepare = oneQuestion,
         .errs = {"pekemaru: the game was silent: no audio output could be opened\n"},
         .check =
             [](const Folders& f) {
                 // The note is also kept in a file, without the "pekemaru: " that precedes it on
                 // standard error. XDG_STATE_HOME is not set in this case, so the file lies under
                 // HOME.
                 EXPECT_EQ(fileBytes(f.home / ".local/state/pekemaru/audio-problem"),
                           "the game was silent: no audio output could be opened\n");
             }},
        {.what = "no audio output, told before: not told again",
         .arguments = {"--terminal", "."},
         .onTerminal = true,
         .steps = firstQuestionThenBreak,
         .environment = {"SDL_AUDIODRIVER=no-such-driver", "XDG_STATE_HOME={data}/state"},
         .prepare =
             [](const Folders& f) {
                 oneQuestion(f);
                 // The same text the case above finds after its run, placed this time where
                 // XDG_STATE_HOME points. The program should recognise it and leave standard error
                 // empty.
                 writeFile(f.data / "state/pekemaru/audio-problem",
                           "the game was silent: no audio output could be opened\n");
             },
         .errs = {}},
    };
}

class ProgramCommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so none of the tests of this
        // class needs its own check.
        if (!fs::exists(PEKEMARU_PROGRAM)) GTEST_SKIP() << "the pekemaru program is not built";
    }
};

// The program with its data and modules, laid out as in the build tree, where the user
// nobody can run it.
std::unique_ptr<ReadableCopy> programForNobody() {
    // Two steps up from the program: /b/bin/pekemaru gives /b/bin, then /b. The copy repeats bin,
    // share and lib side by side, because the program looks for its data relative to its own
    // place.
    const fs::path build = fs::path(PEKEMARU_PROGRAM).parent_path().parent_path();
    auto copy = std::make_unique<ReadableCopy>("pekemaru-command-program");
    copy->add(PEKEMARU_PROGRAM, "bin/pekemaru");
    copy->add(build / "share", "share");
    copy->add(build / "lib", "lib");
    return copy;
}

TEST_F(ProgramCommandLine, EachCommandLineGivesItsOutputStatusAndFolder) {
    int index = 0;
    // Copying the program with its data takes time, so it happens at most once and later cases
    // reuse it. It lives outside the loop to outlast the case that made it.
    std::unique_ptr<ReadableCopy> copy;  // made for the first case run as nobody
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.what);
        std::string program = PEKEMARU_PROGRAM;
        // Only a tester who is root needs the copy. Anyone else runs the original program under
        // their own user, whom the folder modes already restrict.
        if (c.unprivileged && geteuid() == 0) {
            if (!copy) copy = programForNobody();
            // Leaves out this case alone. GTEST_SKIP would return from the function and drop all
            // the cases after it, so the skip is only printed.
            if (const std::string why = copy->unreachable(); !why.empty()) {
                std::cout << "[ SKIPPED  ] " << c.what << ": " << why << "\n";
                continue;
            }
            program = (copy->root() / "bin" / "pekemaru").string();
        }
        Folders f;
        // The process number separates test programs running at the same time, and the index
        // separates the cases within one. Leftovers of an earlier run that had the same number are
        // removed first.
        f.scratch = fs::temp_directory_path() / ("pekemaru-command-" + std::to_string(getpid()) +
                                                 "-" + std::to_string(index++));
        fs::remove_all(f.scratch);
        f.here = f.scratch / "here";
        f.data = f.scratch / "data";
        f.home = f.scratch / "home";
        for (const fs::path& p : {f.here, f.data, f.home})
            fs::create_directories(p);
        // Reachable by the user nobody whatever the umask.
        for (const fs::path& p : {f.scratch, f.here, f.data, f.home})
            fs::permissions(p, fs::perms(0755));
        // Comes after the modes are set, or the 0755 above would undo the 0555 that the read-only
        // case gives to data.
        if (c.prepare) c.prepare(f);

        std::vector<std::string> arguments{program};
        for (const std::string& a : c.arguments)
            arguments.push_back(replaced(a, f));
        // The notes in English (a locale naming no language would give them in Japanese).
        std::vector<std::string> environment{"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                             "LC_MESSAGES=en_US.UTF-8", "HOME=" + f.home.string(),
                                             "XDG_DATA_HOME=" + f.data.string()};
        // Added ahead of the case's own settings, so that TERM=dumb can replace it.
        if (c.onTerminal) environment.push_back("TERM=xterm-256color");
        for (const std::string& setting : c.environment) {
            // A case's setting replaces the default of the same variable.
            const std::string name = setting.substr(0, setting.find('=') + 1);
            // The compared name includes the equals sign: "TERM=dumb" gives "TERM=", which cannot
            // match a longer variable that merely begins with TERM. The old entry is removed
            // because two entries for one variable would leave it open which of them the program
            // reads.
            std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
            environment.push_back(replaced(setting, f));
        }

        const Outcome outcome =
            c.onTerminal ? runOnTerminal(arguments, environment, f.here, f.scratch, c.steps)
                         : runWithFiles(arguments, environment, f.here, f.scratch, c.unprivileged);
        // The exit status below has a meaning only after a normal exit. A signal, a timeout or a
        // screen that never appeared ends the whole test here, with the remaining cases not run.
        ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.status << "\n" << outcome.err;
        EXPECT_EQ(WEXITSTATUS(outcome.status), c.exitStatus) << outcome.err;
        if (!c.onTerminal) {
            EXPECT_TRUE(outcome.out.starts_with(c.out)) << outcome.out;
            // Every text starts with the empty string, so the check above proves nothing for a
            // case that expects no output. This one does.
            if (c.out.empty()) {
                EXPECT_EQ(outcome.out, "");
            }
        }
        // The loop below does nothing for an empty list, so silence has to be checked separately.
        if (c.errs.empty()) {
            EXPECT_EQ(outcome.err, "");
        }
        // Checked for every case, so that no other failure is reported to the player as a lack of
        // memory.
        EXPECT_EQ(outcome.err.find(outOfMemory), std::string::npos) << outcome.err;
        for (const std::string& err : c.errs)
            EXPECT_NE(outcome.err.find(replaced(err, f)), std::string::npos)
                << "wanted: " << replaced(err, f) << "\ngot: " << outcome.err;
        if (c.userFiles) {
            EXPECT_EQ(namesIn(f.userFolder()), *c.userFiles);
        }
        // Has to run before the folders are removed.
        if (c.check) c.check(f);
        // This also works for the read-only data folder: it is empty, and removing an empty folder
        // needs write permission only in its parent.
        fs::remove_all(f.scratch);
    }
}

// The bytes of `utf8` in `codeset`.
std::string inCodeset(const std::string& utf8, const char* codeset) {
    iconv_t converter = iconv_open(codeset, "UTF-8");
    // An unknown character set gives an empty string, which the caller can test for.
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    // Twice the UTF-8 length is ample for the two character sets used here: UTF-8 keeps its
    // length, and a kana or common kanji shrinks from three bytes to two in EUC-JP.
    std::string out(utf8.size() * 2, '\0');
    // iconv takes a pointer to non-constant characters but only reads the input, so the cast
    // changes nothing in utf8.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    // iconv lowers outLeft by what it wrote, so the difference is the length of the result. For
    // one kana the buffer has 6 bytes, EUC-JP uses 2 and leaves 4, and 6 - 4 = 2 remain.
    out.resize(out.size() - outLeft);
    return out;
}

// The notes at the end in the locale's language (Japanese also where it names none) and
// character set, whether or not that locale is installed.
TEST_F(ProgramCommandLine, TheNotesSpeakTheLocalesLanguageInItsCharacterSet) {
    const std::string japanese =
        "pekemaru: ゲームが止まりました（129行のエラー63、ファイルが見つかりません）: "
        "{here} の FILENAME.DAT が見つかりません\n";
    // Only the sentence around it is translated; the name of error 63 stays Japanese in the
    // English note too.
    const std::string english =
        "pekemaru: the game stopped (error 63 at line 129, ファイルが見つかりません): "
        "FILENAME.DAT was not found in {here}\n";
    struct Case {
        std::vector<std::string> locale;
        std::string err;
        const char* codeset;
        const char* show;  // on the screen before the key that ends the game
    };
    // What the game shows before the last key. The EUC-JP case waits for "[63]" instead, since
    // ASCII characters have the same bytes in both character sets and are found however the
    // screen's bytes are decoded.
    const char* prompt = "任意のキーを押してください";
    // LC_ALL outranks LANG, so Japanese in LANG with English in LC_ALL must give the English note.
    const std::vector<Case> cases{
        {{"LANG=C.UTF-8"}, japanese, "UTF-8", prompt},
        {{"LC_ALL=C"}, japanese, "UTF-8", prompt},
        {{"LANG=ja_JP.UTF-8"}, japanese, "UTF-8", prompt},
        {{"LANG=en_US.UTF-8"}, english, "UTF-8", prompt},
        {{"LANG=ja_JP.UTF-8", "LC_ALL=en_GB.UTF-8"}, english, "UTF-8", prompt},
        {{"LANG=ja_JP.eucJP"}, japanese, "EUC-JP", "[63]"},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& setting : c.locale)
            joined += setting + " ";
        SCOPED_TRACE(joined);
        Folders f;
        f.scratch = fs::temp_directory_path() /
                    ("pekemaru-notes-" + std::to_string(getpid()) + "-" + std::to_string(index++));
        fs::remove_all(f.scratch);
        f.here = f.scratch / "here";
        // Left empty on purpose: the missing FILENAME.DAT is what stops the game and brings out
        // the note.
        fs::create_directories(f.here);
        // LC_MESSAGES is not set here, unlike in the test above. It would decide the language
        // ahead of LANG and hide what these cases vary.
        std::vector<std::string> environment{"PATH=/usr/bin:/bin", "TERM=xterm-256color",
                                             "HOME=" + f.scratch.string()};
        environment.insert(environment.end(), c.locale.begin(), c.locale.end());
        const Outcome outcome = runOnTerminal({PEKEMARU_PROGRAM, "--terminal", "."}, environment,
                                              f.here, f.scratch, {{c.show, "x"}});
        // The folder is put in first and the whole sentence converted after that, as the bytes on
        // standard error are all in the locale's character set.
        const std::string wanted = inCodeset(replaced(c.err, f), c.codeset);
        EXPECT_NE(outcome.err.find(wanted), std::string::npos) << outcome.err;
        fs::remove_all(f.scratch);
    }
}

// --help and the mistakes on the command line in the locale's language (Japanese also where
// it names none) and character set, whether or not that locale is installed; the status
// whatever the language.
TEST_F(ProgramCommandLine, TheCommandLineSpeaksTheLocalesLanguageInItsCharacterSet) {
    struct Case {
        std::vector<std::string> locale;
        std::vector<std::string> arguments;
        // For --help this is the beginning of the output. For a mistake it is any part of standard
        // error, so some cases leave out the hint that follows.
        std::string text;  // UTF-8; standard output for --help, standard error otherwise
        const char* codeset;
        int exitStatus;
    };
    const std::string japaneseHint = "詳しくは 'pekemaru --help' を実行してください。\n";
    // Covers the usage line and the sentence below it. The usage line has nothing in Japanese but
    // its first word, so the second line shows that the text itself is translated.
    const std::string japaneseUsage =
        "使い方: pekemaru [--window | --terminal] [FOLDER]\n"
        "クイズゲーム ぺけまる を遊びのフォルダーで遊びます。";
    const std::string englishUsage =
        usage +
        "Plays the quiz game ぺけまる in the play folder: its question sets, FILENAME.DAT\n";
    const std::vector<Case> cases{
        {{"LANG=C.UTF-8"}, {"--help"}, japaneseUsage, "UTF-8", 0},
        {{"LC_ALL=C"}, {"-h"}, japaneseUsage, "UTF-8", 0},
        {{"LANG=ja_JP.UTF-8"}, {"--help"}, japaneseUsage, "UTF-8", 0},
        {{"LANG=ja_JP.eucJP"}, {"--help"}, japaneseUsage, "EUC-JP", 0},
        {{"LANG=en_US.UTF-8"}, {"--help"}, englishUsage, "UTF-8", 0},
        {{"LANG=ja_JP.UTF-8", "LC_ALL=en_GB.UTF-8"}, {"--help"}, englishUsage, "UTF-8", 0},
        {{"LANG=ja_JP.UTF-8"},
         {"--bogus"},
         "pekemaru: '--bogus' というオプションはありません\n" + japaneseHint,
         "UTF-8",
         2},
        {{"LANG=ja_JP.eucJP"},
         {"--window", "--terminal"},
         "pekemaru: '--window' と '--terminal' は同時に指定できません\n" + japaneseHint,
         "EUC-JP",
         2},
        {{"LANG=C.UTF-8"},
         {"--terminal=yes"},
         "pekemaru: '--terminal' は値をとりません\n" + japaneseHint,
         "UTF-8",
         2},
        {{"LANG=ja_JP.UTF-8"}, {"a", "b"}, "pekemaru: FOLDER は一つだけ指定できます\n", "UTF-8", 2},
        {{"LANG=ja_JP.UTF-8"}, {"--web-fd"}, "pekemaru: '--web-fd' には値が要ります\n", "UTF-8", 2},
        {{"LANG=en_US.UTF-8"},
         {"--window", "--terminal"},
         "pekemaru: '--window' and '--terminal' exclude each other\n" + tryHelp,
         "UTF-8",
         2},
        {{"LANG=en_US.UTF-8"}, {"-x"}, "pekemaru: unknown option '-x'\n" + tryHelp, "UTF-8", 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& word : c.locale)
            joined += word + " ";
        for (const std::string& word : c.arguments)
            joined += word + " ";
        SCOPED_TRACE(joined);
        const fs::path scratch =
            fs::temp_directory_path() /
            ("pekemaru-words-" + std::to_string(getpid()) + "-" + std::to_string(index++));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        std::vector<std::string> arguments{PEKEMARU_PROGRAM};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + scratch.string()};
        environment.insert(environment.end(), c.locale.begin(), c.locale.end());
        // Runs without a terminal, which these command lines must not need: the answer has to come
        // before the program looks for a screen, or the status would be 1 and not 0 or 2. One
        // folder serves as the working directory and holds the two output files.
        const Outcome outcome = runWithFiles(arguments, environment, scratch, scratch, false);
        ASSERT_TRUE(WIFEXITED(outcome.status));
        EXPECT_EQ(WEXITSTATUS(outcome.status), c.exitStatus);
        const std::string wanted = inCodeset(c.text, c.codeset);
        // An empty text is found in any output, so a failed conversion would let the checks below
        // pass without comparing anything.
        ASSERT_FALSE(wanted.empty());
        // Help that was asked for belongs on standard output, and a mistake on standard error. The
        // other stream must stay empty, so that output passed to another program never contains an
        // error message.
        if (c.exitStatus == 0) {
            EXPECT_TRUE(outcome.out.starts_with(wanted)) << outcome.out;
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_EQ(outcome.out, "");
            EXPECT_NE(outcome.err.find(wanted), std::string::npos) << outcome.err;
        }
        fs::remove_all(scratch);
    }
}

}  // namespace
}  // namespace pekemaru::testing

// The program in a copy of its installation whose modules are missing or broken: the
// window asked for gives a start-up reason and exit status 1, never a crash; without the
// window module the game plays in the terminal; the terminal game plays its sounds
// through the audio module, and without it goes on silent.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pseudo_terminal.h"
#include "support/file_bytes.h"
#include "support/wave_fixture.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the build's installation: the program (a file of its own, so that it finds
// what is beside it), its data, and the folder of the modules, holding those a test puts
// there; laid out as the build tree (bin/, share/pekemaru, lib/pekemaru) or as installed
// (games/, share/games/pekemaru, lib/games/pekemaru). A play folder with one question and
// a question sound to play.
class CopiedInstallation : public ::testing::Test {
  protected:
    fs::path root;
    fs::path game;  // the program's copy
    fs::path modules;
    fs::path play;

    virtual bool installedLayout() const { return false; }

    void SetUp() override {
        if (!fs::exists(PEKEMARU_PROGRAM)) GTEST_SKIP() << "the pekemaru program is not built";
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        root = fs::temp_directory_path() /
               ("pekemaru-modules-" + std::to_string(getpid()) + "-" + test);
        fs::remove_all(root);
        const bool installed = installedLayout();
        game = root / (installed ? "games" : "bin") / "pekemaru";
        const fs::path data =
            installed ? root / "share" / "games" / "pekemaru" : root / "share" / "pekemaru";
        modules = installed ? root / "lib" / "games" / "pekemaru" : root / "lib" / "pekemaru";
        play = root / "play";
        for (const fs::path& folder : {game.parent_path(), data.parent_path(), modules, play})
            fs::create_directories(folder);
        fs::copy_file(PEKEMARU_PROGRAM, game);
        fs::create_directory_symlink(PEKEMARU_DATA, data);
        writeLines("FILENAME.DAT", "QUIZ");
        writeLines("QUIZ.Q", "Which?");
        for (int i = 1; i <= 5; ++i)
            writeLines("QUIZ.S" + std::to_string(i), "choice");
        writeLines("QUIZ.A", "1");
        writeLines("QUIZ.NO", "1");
        writeFile(play / "no.wav", patternWave(48000, 2, 4800));
    }

    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }

    void writeLines(const std::string& name, const std::string& line) {
        std::ofstream(play / name, std::ios::binary) << line << "\r\n";
    }

    // The build's own module `file` in the copy.
    void installModule(const std::string& file) {
        fs::create_symlink(fs::path(PEKEMARU_MODULES) / file, modules / file);
    }

    // The program in the play folder on a terminal; standard error into a file.
    std::unique_ptr<ProgramOnTerminal> start(std::vector<std::string> arguments,
                                             std::vector<std::string> environment) {
        arguments.insert(arguments.begin(), game.string());
        environment.insert(environment.end(),
                           {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_MESSAGES=en_US.UTF-8",
                            "PATH=/usr/bin:/bin", "HOME=" + (root / "home").string()});
        return std::make_unique<ProgramOnTerminal>(std::move(arguments), std::move(environment),
                                                   play.string(), 80, 24, errorsFile().string());
    }

    // To the first question, then the break key and a key to end.
    static int playToTheFirstQuestionAndBreak(ProgramOnTerminal& program) {
        EXPECT_TRUE(program.waitFor("HIT ANY KEY"));
        program.type("a");
        EXPECT_TRUE(program.waitFor("Which?"));
        return breakAndEnd(program);
    }

    static int breakAndEnd(ProgramOnTerminal& program) {
        program.type("\x03");
        EXPECT_TRUE(program.waitFor("任意のキーを押してください"));
        program.type("x");
        return program.waitForExit();
    }

    fs::path errorsFile() const { return root / "errors"; }
    std::string errors() const { return fileBytes(errorsFile()); }
};

// How the window module is missing or broken, and what the start-up reason says of it.
struct BrokenWindow {
    const char* what;
    const char* file;  // from the broken test modules; nullptr: none is there
    const char* reason;
};

void PrintTo(const BrokenWindow& c, std::ostream* out) {
    *out << c.what;
}

class BrokenWindowModule : public CopiedInstallation,
                           public ::testing::WithParamInterface<BrokenWindow> {
  protected:
    void SetUp() override {
        CopiedInstallation::SetUp();
        if (IsSkipped()) return;
        installModule("audio.so");
        const BrokenWindow& c = GetParam();
        if (c.file == nullptr) return;
        if (std::string(c.file) == "text") {
            std::ofstream(modules / "window.so") << "not a shared object\n";
        } else {
            fs::copy_file(fs::path(PEKEMARU_BROKEN_MODULES) / c.file, modules / "window.so");
        }
    }
};

TEST_P(BrokenWindowModule, TheWindowAskedForGivesTheModulesProblemAndStatusOne) {
    const BrokenWindow& c = GetParam();
    // No X server is asked: the module fails before any connection.
    auto program = start({"--window", "."}, {"DISPLAY=:9999"});
    const int status = program->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << errors();
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string reason = "pekemaru: cannot start: the window module ";
    const std::size_t at = errors().find(reason);
    ASSERT_NE(at, std::string::npos) << errors();
    EXPECT_NE(errors().find(c.reason, at), std::string::npos) << errors();
}

// With a display named and no option, the game plays in the terminal as when the window
// cannot be opened, and tells why once the terminal is given back.
TEST_P(BrokenWindowModule, WithADisplayTheGamePlaysInTheTerminalAndTellsWhy) {
    const BrokenWindow& c = GetParam();
    auto program = start({"."}, {"DISPLAY=:9999", "SDL_AUDIODRIVER=dummy"});
    const int status = playToTheFirstQuestionAndBreak(*program);
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << errors();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::size_t at = errors().find("pekemaru: played in the terminal: the window module ");
    ASSERT_NE(at, std::string::npos) << errors();
    EXPECT_NE(errors().find(c.reason, at), std::string::npos) << errors();
}

INSTANTIATE_TEST_SUITE_P(
    Modules, BrokenWindowModule,
    ::testing::Values(BrokenWindow{"missing", nullptr, "is not installed: no file "},
                      BrokenWindow{"not a shared object", "text", "cannot be loaded: "},
                      BrokenWindow{"needs a library that is missing", "needs_missing_library.so",
                                   "libpekemaru_test_needed.so: cannot open shared object file"},
                      BrokenWindow{"without the tag", "without_tag.so",
                                   "is no module of this program (no pekemaru_module_abi)"},
                      BrokenWindow{"of another build", "another_build.so",
                                   "is from another build (\"pekemaru 0.1 another build\""},
                      BrokenWindow{"without the entry point", "without_entry.so",
                                   "has no entry point pekemaru_window_module"}),
    [](const ::testing::TestParamInfo<BrokenWindow>& param) {
        std::string name = param.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Without a display the window module is not even loaded: the reason is the display's,
// not the broken module's.
TEST_F(CopiedInstallation, WithoutADisplayTheWindowModuleIsNotLoaded) {
    std::ofstream(modules / "window.so") << "not a shared object\n";
    auto program = start({"--window", "."}, {});
    const int status = program->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors().find("cannot start: no display"), std::string::npos) << errors();
    EXPECT_EQ(errors().find("module"), std::string::npos) << errors();
}

// Where SDL's disk driver writes what the device plays.
class AudioModule : public CopiedInstallation {
  protected:
    fs::path recording() const { return root / "played.raw"; }
    std::vector<std::string> diskAudio() const {
        return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording().string()};
    }

    // Whether the recording holds the first samples of the question's sound, waiting for
    // them up to `timeoutMs` while the device plays in real time.
    bool soundRecorded(int timeoutMs) const {
        const std::vector<std::uint8_t> wave = patternWave(48000, 2, 4800);
        const std::string start(wave.end() - 4800 * 4, wave.end() - 4800 * 4 + 256);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            const std::string played = fileBytes(recording());
            if (std::search(played.begin(), played.end(), start.begin(), start.end()) !=
                played.end())
                return true;
            poll(nullptr, 0, 10);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
};

// In the build tree's layout and in the installed one.
class AudioModuleInLayout : public AudioModule, public ::testing::WithParamInterface<bool> {
  protected:
    bool installedLayout() const override { return GetParam(); }
};

TEST_P(AudioModuleInLayout, TheTerminalGamePlaysItsSoundThroughTheModule) {
    installModule("audio.so");
    auto program = start({"--terminal", "."}, diskAudio());
    ASSERT_TRUE(program->waitFor("HIT ANY KEY"));
    program->type("a");
    ASSERT_TRUE(program->waitFor("Which?"));
    EXPECT_TRUE(soundRecorded(20000));
    const int status = breakAndEnd(*program);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(errors().find("silent"), std::string::npos) << errors();
}

INSTANTIATE_TEST_SUITE_P(Modules, AudioModuleInLayout, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "installed" : "build_tree";
                         });

// No module folder at all, as in an installation that lost it: the game plays, silent,
// and says so at its end as when there is no sound card.
TEST_F(AudioModule, WithoutTheModuleTheTerminalGameGoesOnSilent) {
    fs::remove(modules);
    auto program = start({"--terminal", "."}, diskAudio());
    const int status = playToTheFirstQuestionAndBreak(*program);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(recording()));
    EXPECT_NE(errors().find("the game was silent: no audio output could be opened"),
              std::string::npos)
        << errors();
}

}  // namespace
}  // namespace pekemaru::testing

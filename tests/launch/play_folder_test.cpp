// Where the play folder and the installed data are found, and how the play folder is
// filled.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launch/play_folder.h"

namespace pekemaru::launch {
namespace {

namespace fs = std::filesystem;

class Scratch {
  public:
    Scratch() {
        path_ = fs::temp_directory_path() /
                ("pekemaru-play-folder-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path) {
    std::string bytes(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        found.insert(entry.path().filename().string());
    return found;
}

TEST(PlayFolder, TheUsersFolderFollowsXdgDataHomeWhenItIsAbsolute) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::string> folder;
    };
    const std::vector<Case> cases{
        {"/data", "/home/u", "/data/pekemaru"},
        {nullptr, "/home/u", "/home/u/.local/share/pekemaru"},
        {"", "/home/u", "/home/u/.local/share/pekemaru"},
        {"relative/data", "/home/u", "/home/u/.local/share/pekemaru"},
        {nullptr, nullptr, std::nullopt},
        {"relative", "also-relative", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        std::string problem;
        const std::optional<fs::path> folder = userPlayFolder(c.xdg, c.home, problem);
        EXPECT_EQ(folder.has_value(), c.folder.has_value());
        if (folder && c.folder) {
            EXPECT_EQ(folder->string(), *c.folder);
        }
        EXPECT_EQ(problem.empty(), c.folder.has_value());
    }
}

// The installed layout (<prefix>/games with <prefix>/share/games/pekemaru) and the build
// tree (bin/ with share/pekemaru) are both found from the program's own place.
TEST(PlayFolder, InstalledDataIsFoundBesideTheProgram) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;  // made under the prefix
        const char* program;               // relative to the prefix
        std::optional<std::string> data;   // relative to the prefix
    };
    const std::vector<Case> cases{
        {"installed", {"games", "share/games/pekemaru"}, "games/pekemaru", "share/games/pekemaru"},
        {"build tree", {"bin", "share/pekemaru"}, "bin/pekemaru", "share/pekemaru"},
        {"both: the installed one first",
         {"games", "share/games/pekemaru", "share/pekemaru"},
         "games/pekemaru",
         "share/games/pekemaru"},
        {"none", {"bin", "share/locale"}, "bin/pekemaru", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch prefix;
        for (const std::string& folder : c.folders)
            fs::create_directories(prefix.path() / folder);
        const std::optional<fs::path> data = installedDataFolder(prefix.path() / c.program);
        EXPECT_EQ(data.has_value(), c.data.has_value());
        if (data && c.data) {
            EXPECT_EQ(*data, prefix.path() / *c.data);
        }
    }
}

// What the folder has, in any letter case, stays as it is; the rest is copied in.
TEST(PlayFolder, FillingCopiesOnlyWhatTheFolderLacks) {
    Scratch scratch;
    const fs::path data = scratch.path() / "data";
    write(data / "FILENAME.DAT", "SAMPLE\r\n");
    write(data / "SAMPLE.Q", "question\r\n");
    write(data / "no.wav", "RIFF");
    fs::create_directories(data / "subfolder");
    const fs::path folder = scratch.path() / "home" / "pekemaru";
    write(folder / "FILENAME.DAT", "MINE\r\n");
    write(folder / "sample.q", "my question\r\n");

    const FillResult filled = fillPlayFolder(folder, data);
    EXPECT_TRUE(filled.problems.empty());
    EXPECT_EQ(filled.copied, std::vector<std::string>{"no.wav"});
    EXPECT_EQ(names(folder), (std::set<std::string>{"FILENAME.DAT", "no.wav", "sample.q"}));
    EXPECT_EQ(read(folder / "FILENAME.DAT"), "MINE\r\n");
    EXPECT_EQ(read(folder / "sample.q"), "my question\r\n");
    EXPECT_EQ(read(folder / "no.wav"), "RIFF");

    // A second start copies nothing.
    EXPECT_TRUE(fillPlayFolder(folder, data).copied.empty());
}

TEST(PlayFolder, AFolderThatCannotBeMadeIsAProblem) {
    Scratch scratch;
    write(scratch.path() / "file", "");
    const FillResult filled = fillPlayFolder(scratch.path() / "file" / "pekemaru", scratch.path());
    ASSERT_EQ(filled.problems.size(), 1u);
    EXPECT_NE(filled.problems[0].find("cannot create the folder"), std::string::npos);
    EXPECT_TRUE(filled.copied.empty());
}

// The installed data of these tests: two large files between small ones.
fs::path writeData(const fs::path& data) {
    write(data / "FILENAME.DAT", "SAMPLE\r\n");
    write(data / "SAMPLE.A", "1\r\n");
    write(data / "SAMPLE.Q", std::string(300000, 'q'));
    write(data / "no.wav", std::string(300000, 'w'));
    return data;
}

// The status of a child process that ran `body`.
int statusOfChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A start stopped in the middle of its copies (here by the file size limit, as a kill or
// a power cut would) leaves no file half-written under its name and no FILENAME.DAT; the
// next start completes the folder.
TEST(PlayFolder, AnInterruptedFillIsCompletedByTheNextStart) {
    Scratch scratch;
    const fs::path data = writeData(scratch.path() / "data");
    const fs::path folder = scratch.path() / "home" / "pekemaru";

    const int status = statusOfChild([&] {
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        fillPlayFolder(folder, data);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(names(folder).count("SAMPLE.Q"), 0u);
    EXPECT_EQ(names(folder).count("FILENAME.DAT"), 0u);
    EXPECT_TRUE(needsSetUp(folder));

    const FillResult filled = fillPlayFolder(folder, data);
    EXPECT_TRUE(filled.problems.empty());
    EXPECT_EQ(names(folder), names(data));  // the temporary copy is gone too
    for (const char* name : {"FILENAME.DAT", "SAMPLE.A", "SAMPLE.Q", "no.wav"})
        EXPECT_EQ(read(folder / name), read(data / name)) << name;
    EXPECT_FALSE(needsSetUp(folder));
}

// On a full disk the problem is named as such, what did not fit is not left behind, and
// FILENAME.DAT waits until the rest is there.
// Needs a small file system of its own: a tmpfs mounted in a private mount namespace.
TEST(PlayFolder, AFullDiskSaysNoSpace) {
    Scratch scratch;
    const fs::path data = writeData(scratch.path() / "data");
    const fs::path disk = scratch.path() / "disk";
    fs::create_directories(disk);
    constexpr int unsupported = 77;
    const int status = statusOfChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=200k") != 0) {
            return unsupported;
        }
        const FillResult filled = fillPlayFolder(disk / "pekemaru", data);
        const std::string noSpace = std::strerror(ENOSPC);
        int faults = 0;
        if (filled.problems.empty()) ++faults;
        for (const std::string& problem : filled.problems) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            if (!problem.starts_with("FILENAME.DAT") && problem.find(noSpace) == std::string::npos)
                ++faults;
        }
        for (const std::string& name : names(disk / "pekemaru")) {
            if (name != "SAMPLE.A") ++faults;
        }
        return faults;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == unsupported) GTEST_SKIP() << "no private tmpfs can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace pekemaru::launch

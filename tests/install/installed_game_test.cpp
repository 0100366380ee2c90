// The game as installed into a temporary DESTDIR, started from there as the desktop entry
// starts it: in an empty folder with --user-folder, on a pseudo-terminal. It must find its
// data from its own location, fill the per-user play folder and reach the title screen.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/terminal/pseudo_terminal.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

// The names of the files of a folder (the data folder also holds the classroom's page, a
// folder, which the game does not copy).
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(InstalledGame, StartsInTheUserFolderFromAnEmptyFolderAndShowsTheTitle) {
    ASSERT_TRUE(fs::exists(PEKEMARU_INSTALLED_GAME)) << "run the installation test first";
    const fs::path scratch =
        fs::temp_directory_path() / ("pekemaru-installed-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    const fs::path empty = scratch / "empty";
    const fs::path home = scratch / "home";
    fs::create_directories(empty);
    fs::create_directories(home);

    {
        ProgramOnTerminal program(
            {PEKEMARU_INSTALLED_GAME, "--terminal", "--user-folder"},
            {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=" + home.string()},
            empty.string());
        ASSERT_TRUE(program.waitFor("ぺけまる ver6.0 for windows"));
        ASSERT_TRUE(program.waitFor("HIT ANY KEY"));
        program.type("q");
        const int status = program.waitForExit();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    // The play folder received the installed data, plus the ranking the title screen
    // writes; the folder the game was started in stays as it was.
    std::set<std::string> expected = namesIn(PEKEMARU_INSTALLED_DATA);
    expected.insert("RANK.DAT");
    EXPECT_EQ(namesIn(home / ".local/share/pekemaru"), expected);
    EXPECT_TRUE(fs::is_empty(empty));
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace pekemaru::testing

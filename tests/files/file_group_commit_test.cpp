// The work folders that a commit of a group of files leaves while it runs, and which of
// them another program may take for leftovers.
#include "files/file_group_commit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/process_mark.h"
#include "temporary_directory.h"

namespace pekemaru {
namespace {

namespace fs = std::filesystem;

class CommitLeftovers : public testing::InTemporaryDirectory {
  protected:
    // A work folder as a program left it before its first rename, with the given owner
    // file ("" for none).
    static void leaveWorkFolder(const std::string& name, const std::string& owner) {
        fs::create_directories(name + "/new");
        fs::create_directories(name + "/old");
        if (!owner.empty()) writeFile(name + "/owner", owner);
    }
};

// Where the folder cannot be locked (flock failing, as on some network file systems), a
// program may be committing at this very moment: only the work folders of programs known
// to have ended are removed. With the lock, every work folder is a leftover.
TEST_F(CommitLeftovers, WithoutTheLockOnlyThoseOfEndedProgramsGo) {
    const std::string boot = thisProcess().boot;
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "with the lock" : "without the lock");
        FileGroupCommit running(".", {{"QUIZ.Q", "question\r\n"}});
        ASSERT_TRUE(running.prepare()) << running.error();
        leaveWorkFolder(".pekemaru-set-ended0", "0 0 " + boot + "\n");
        leaveWorkFolder(".pekemaru-set-noown0", "");
        leaveWorkFolder(".pekemaru-set-other0", "1 1 0badb00t\n");  // another machine

        EXPECT_TRUE(finishInterruptedCommits(".", exclusive));

        EXPECT_FALSE(fs::exists(".pekemaru-set-ended0"));
        EXPECT_EQ(fs::exists(".pekemaru-set-noown0"), !exclusive);
        EXPECT_EQ(fs::exists(".pekemaru-set-other0"), !exclusive);
        EXPECT_EQ(fs::exists(fs::path(running.preparedFolder()).parent_path()), !exclusive);
        if (!exclusive) {
            EXPECT_TRUE(running.commit()) << running.error();
        }
        fs::remove_all(".pekemaru-set-noown0");
        fs::remove_all(".pekemaru-set-other0");
    }
    EXPECT_EQ(readFile("QUIZ.Q"), "question\r\n");
}

}  // namespace
}  // namespace pekemaru

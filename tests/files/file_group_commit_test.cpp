// The work folders that a commit of a group of files leaves while it runs, and which of
// them another program may take for leftovers.
#include "files/file_group_commit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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

// A work folder is followed only when it is the running user's own and nobody else may
// write it or its intent: in a shared folder another user can plant one whose intent names
// any file of the folder. A planted one is left as it is and named to the caller, and the
// folder is not called whole.
struct PlantedCase {
    const char* label;
    bool folderForeign;  // the work folder belongs to the user nobody
    mode_t folderMode;
    bool intentForeign;  // the intent belongs to nobody
    mode_t intentMode;
    bool followed;
};
void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.label;
}

class PlantedWorkFolder : public testing::InTemporaryDirectory,
                          public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedWorkFolder, IsFollowedOnlyWhenItIsOnesOwn) {
    const PlantedCase& c = GetParam();
    if ((c.folderForeign || c.intentForeign) && ::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user takes root";
    }
    constexpr uid_t nobody = 65534;
    const std::string work = ".pekemaru-set-plant0";
    writeFile("VICTIM", "the owner's own\r\n");
    fs::create_directories(work + "/new");
    fs::create_directories(work + "/old");
    writeFile(work + "/new/EVIL", "planted\r\n");
    using namespace std::string_literals;
    writeFile(work + "/intent",
              "pekemaru file group commit 1\0"s
              "1\0EVIL\0VICTIM\0"s
              "0\0end\0"s);
    ASSERT_EQ(::chmod((work + "/intent").c_str(), c.intentMode), 0);
    if (c.intentForeign) {
        ASSERT_EQ(::chown((work + "/intent").c_str(), nobody, nobody), 0);
    }
    if (c.folderForeign) {
        for (const char* sub : {"", "/new", "/old", "/new/EVIL"}) {
            ASSERT_EQ(::chown((work + sub).c_str(), nobody, nobody), 0);
        }
    }
    ASSERT_EQ(::chmod(work.c_str(), c.folderMode), 0);

    std::vector<std::string> leftAlone;
    // One left alone with its intent may be a commit of its owner's, under way or cut.
    EXPECT_EQ(finishInterruptedCommits(".", true, &leftAlone), c.followed);

    EXPECT_EQ(readFile("VICTIM"), c.followed ? "planted\r\n" : "the owner's own\r\n");
    EXPECT_EQ(fs::exists(work), !c.followed);
    EXPECT_EQ(leftAlone,
              c.followed ? std::vector<std::string>{} : std::vector<std::string>{"./" + work});
    if (fs::exists(work)) {
        ASSERT_EQ(::chmod(work.c_str(), 0700), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PlantedWorkFolder,
    ::testing::Values(PlantedCase{"one's own", false, 0700, false, 0600, true},
                      PlantedCase{"another user's folder", true, 0700, false, 0600, false},
                      PlantedCase{"a folder others may write", false, 0777, false, 0600, false},
                      PlantedCase{"a folder its group may write", false, 0770, false, 0600, false},
                      PlantedCase{"another user's intent", false, 0700, true, 0600, false},
                      PlantedCase{"an intent others may write", false, 0700, false, 0666, false}),
    [](const auto& test) {
        std::string name = test.param.label;
        for (char& ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

}  // namespace
}  // namespace pekemaru

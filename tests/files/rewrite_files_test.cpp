// The files beside a shared file: its temporary files, made new and swept when their
// program has ended, and the copies that keep a damaged file's bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "files/file_table.h"
#include "files/rewrite_files.h"
#include "support/raised.h"
#include "temporary_directory.h"

namespace pekemaru {
namespace {

namespace fs = std::filesystem;
using testing::raisedBy;

class RewriteFiles : public testing::InTemporaryDirectory {
  protected:
    FileTable files;
};

struct TakenName {
    std::string label;
    std::function<void(const std::string&)> plant;  // puts something at the name
};
void PrintTo(const TakenName& c, std::ostream* out) {
    *out << c.label;
}

class TakenTemporaryName : public RewriteFiles, public ::testing::WithParamInterface<TakenName> {};

// Whatever holds the first name (a link planted by another user of the folder included)
// is neither opened nor followed: the file is made under the next name.
TEST_P(TakenTemporaryName, IsPassedOverForTheNextName) {
    writeFile("victim.txt", "mine\n");
    const std::string first = temporaryNameFor("RANK", 1);
    GetParam().plant(first);
    struct stat before {};
    ASSERT_EQ(lstat(first.c_str(), &before), 0);

    EXPECT_EQ(createTemporaryFile(files, "RANK", 1), temporaryNameFor("RANK", 2));
    files.beginPrint(1);
    files.printText("ROW", ItemSeparator::EndLine);
    files.closeAll();
    EXPECT_EQ(readFile(temporaryNameFor("RANK", 2)), "ROW\r\n\x1a");
    EXPECT_EQ(readFile("victim.txt"), "mine\n");
    struct stat after {};
    ASSERT_EQ(lstat(first.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TakenTemporaryName,
    ::testing::Values(
        TakenName{"a link to a file",
                  [](const std::string& n) { fs::create_symlink("victim.txt", n); }},
        TakenName{"a link to nothing", [](const std::string& n) { fs::create_symlink("gone", n); }},
        TakenName{"a plain file", [](const std::string& n) { fs::copy_file("victim.txt", n); }},
        TakenName{"a directory", [](const std::string& n) { fs::create_directory(n); }}),
    [](const auto& test) {
        std::string name = test.param.label;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST_F(RewriteFiles, ATemporaryFileIsMadeWithMode0644UnderTheUmask) {
    for (const auto& [umaskBits, mode] : {std::pair{022, 0644}, {077, 0600}, {0, 0644}}) {
        SCOPED_TRACE("umask " + std::to_string(umaskBits));
        const mode_t previous = umask(static_cast<mode_t>(umaskBits));
        const std::string name = createTemporaryFile(files, "RANK", 1);
        umask(previous);
        files.closeAll();
        struct stat info {};
        ASSERT_EQ(lstat(name.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode));
        fs::remove(name);
    }
}

TEST_F(RewriteFiles, EveryNameTakenRaises64) {
    for (int attempt = 1; attempt <= temporaryNameAttempts; ++attempt)
        writeFile(temporaryNameFor("RANK", attempt), "");
    EXPECT_EQ(raisedBy([&] { createTemporaryFile(files, "RANK", 1); }), errc::fileExists);
}

// A temporary name with this process's number but another start time is the file of an
// ended process that had the same number.
std::string withMark(const std::string& pid, const std::string& start, const std::string& boot) {
    const std::string own = temporaryNameFor("RANK", 3);
    std::string rest = own.substr(own.find('.') + 1);  // pid.start.boot.3.NEW
    rest = rest.substr(rest.find('.') + 1);            // start.boot.3.NEW
    const std::string ownStart = rest.substr(0, rest.find('.'));
    rest = rest.substr(rest.find('.') + 1);  // boot.3.NEW
    const std::string ownBoot = rest.substr(0, rest.find('.'));
    return "RANK." + pid + "." + (start.empty() ? ownStart : start) + "." +
           (boot.empty() ? ownBoot : boot) + ".3.NEW";
}

TEST_F(RewriteFiles, TheSweepRemovesTheFilesOfProgramsThatEndedAndWithoutTheLockNoOther) {
    const std::string self = std::to_string(getpid());
    struct Leftover {
        std::string name;
        bool removedWithLock;
        bool removedWithoutLock;
    };
    const std::vector<Leftover> leftovers{
        {temporaryNameFor("RANK", 3), false, false},    // this running process
        {withMark(self, "1", ""), true, true},          // an ended process of the same number
        {withMark("2147483647", "", ""), true, true},   // no process has this number
        {withMark(self, "", "0badb007"), true, false},  // another machine or boot
        {"RANK.NEW", true, false},                      // earlier versions: no process told
        {"RANK.17.NEW", true, false},
        {"RANK.1X.NEW", false, false},  // not a temporary name
        {"RANKING.NEW", false, false},
    };
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "holding the lock" : "without the lock");
        for (const Leftover& leftover : leftovers)
            writeFile(leftover.name, "x");
        removeTemporaryLeftovers("RANK", exclusive);
        for (const Leftover& leftover : leftovers) {
            const bool removed = exclusive ? leftover.removedWithLock : leftover.removedWithoutLock;
            EXPECT_EQ(exists(leftover.name), !removed) << leftover.name;
        }
    }
}

// ---- copies of a damaged file ----

TEST_F(RewriteFiles, ACopyHoldingTheSameBytesIsKeptInsteadOfANewOne) {
    writeFile("RANK.DAT", "damaged");
    writeFile("RANK-1.BAD", "other bytes");
    writeFile("RANK-4.BAD", "damaged");
    fs::create_symlink("RANK.DAT", "RANK-2.BAD");  // a link is no copy
    EXPECT_EQ(keepDamagedCopy("RANK.DAT", "RANK"), "RANK-4.BAD");
    EXPECT_FALSE(exists("RANK-3.BAD"));
    writeFile("RANK.DAT", "damaged otherwise");
    EXPECT_EQ(keepDamagedCopy("RANK.DAT", "RANK"), "RANK-3.BAD");
    EXPECT_EQ(readFile("RANK-3.BAD"), "damaged otherwise");
    EXPECT_EQ(keepDamagedCopy("RANK.DAT", "RANK"), "RANK-3.BAD");
}

TEST_F(RewriteFiles, TheCopyOfALinkedFileHoldsItsBytesNotALink) {
    fs::create_directory("elsewhere");
    writeFile("elsewhere/RANK.DAT", "damaged");
    fs::create_symlink("elsewhere/RANK.DAT", "RANK.DAT");
    EXPECT_EQ(keepDamagedCopy("RANK.DAT", "RANK"), "RANK-1.BAD");
    struct stat copy {
    }, original{};
    ASSERT_EQ(lstat("RANK-1.BAD", &copy), 0);
    ASSERT_EQ(stat("elsewhere/RANK.DAT", &original), 0);
    EXPECT_TRUE(S_ISREG(copy.st_mode));
    EXPECT_NE(copy.st_ino, original.st_ino);
    writeFile("elsewhere/RANK.DAT", "changed later");
    EXPECT_EQ(readFile("RANK-1.BAD"), "damaged");
}

}  // namespace
}  // namespace pekemaru

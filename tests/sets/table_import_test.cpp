// A table's bytes made into a set by the library, as a server does with an upload: the
// findings as values, and the write that never waits for a held folder lock.
#include "sets/table_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/folder_lock.h"
#include "game_harness.h"

namespace pekemaru::sets {
namespace {

using testing::fileExists;
using testing::readFile;
using testing::ScratchDirectory;
using testing::sjis;

const std::string choices = ",1. あ,2. い,3. う,4. え,5. お,";

TEST(TableImport, TellsEachFaultAsValuesForTheCallerToWord) {
    TableImport import("upload.csv", 0);
    TableFile file;
    file.bytes = "問1" + choices + "1\r\n問2" + choices + "6\r\n問\"3\"" + choices + "1\r\n";
    ASSERT_TRUE(import.read(file));
    import.check("QUIZ");
    import.findings().sortByRow();
    struct Told {
        std::string code;
        int row;
        int column;
        std::vector<std::string> arguments;
        bool operator==(const Told&) const = default;
    };
    struct Shown {
        static std::string of(const Told& t) {
            return t.code + " " + std::to_string(t.row) + "/" + std::to_string(t.column);
        }
    };
    std::vector<Told> told;
    for (const Problem& problem : import.findings().problems()) {
        std::vector<std::string> arguments;
        for (const Argument& argument : problem.message.arguments)
            arguments.push_back(argument.text);
        told.push_back({problem.code, problem.row, problem.column, arguments});
        EXPECT_EQ(problem.where, "upload.csv");
    }
    const std::vector<Told> expected = {{"bad-answer", 2, 7, {"6"}}, {"stray-quote", 3, 1, {}}};
    EXPECT_EQ(told, expected) << (told.empty() ? "none" : Shown::of(told[0]));
    EXPECT_EQ(import.questions(), 2);
}

TEST(TableImport, RefusesWhatIsNoTableAsSuch) {
    struct Case {
        const char* label;
        TableFile file;
        const char* code;
    };
    TableFile tooLarge;
    tooLarge.tooLarge = true;
    TableFile wide;
    wide.bytes = std::string("\xFF\xFEq\0,\0", 6);
    for (const Case& c : {Case{"larger than the limit", tooLarge, "table-unreadable"},
                          Case{"UTF-16", wide, "table-wide-encoding"}}) {
        SCOPED_TRACE(c.label);
        TableImport import("upload.csv", 0);
        EXPECT_FALSE(import.read(c.file));
        ASSERT_EQ(import.findings().problems().size(), 1u);
        EXPECT_STREQ(import.findings().problems()[0].code, c.code);
    }
}

// A server thread must never wait for a lock a game holds: the write that does not wait
// says Busy and leaves the folder as it was; once the lock is free it writes.
TEST(WriteSet, WithoutWaitingIsBusyWhileTheLockIsHeldAndWritesWhenFree) {
    ScratchDirectory directory;
    TableImport import("upload.csv", 0);
    TableFile file;
    file.bytes = "問1" + choices + "1\r\n";
    ASSERT_TRUE(import.read(file));
    Findings findings;
    {
        FolderLock game(".");
        ASSERT_TRUE(game.tryTake());
        ASSERT_TRUE(game.exclusive());
        const SetWrite busy =
            writeSet("./QUIZ", import.files(), false, true, FolderGuard::Wait::Not, findings);
        EXPECT_EQ(busy.outcome, WriteOutcome::Busy);
        EXPECT_FALSE(fileExists("QUIZ.Q"));
    }
    EXPECT_EQ(
        writeSet("./QUIZ", import.files(), false, true, FolderGuard::Wait::Not, findings).outcome,
        WriteOutcome::Written);
    EXPECT_EQ(readFile("QUIZ.Q"), sjis("問1\r\n"));
    EXPECT_EQ(readFile("FILENAME.DAT"), "QUIZ\r\n\x1A");
    // Never replaced unless asked.
    EXPECT_EQ(
        writeSet("./QUIZ", import.files(), false, false, FolderGuard::Wait::Not, findings).outcome,
        WriteOutcome::Exists);
    EXPECT_TRUE(findings.empty());
}

}  // namespace
}  // namespace pekemaru::sets

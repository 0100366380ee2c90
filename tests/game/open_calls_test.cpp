// Calls left open by set-name entry and failed loads, and errors that no handler of the
// game anticipates: they are reported, and RANK.DAT is never rewritten because of them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/rewrite_files.h"
#include "game_harness.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

// A file replaced by a new one gets another inode, so this number tells a rewrite from an
// untouched file even when the bytes are equal. If stat fails, the zeroed struct gives 0.
ino_t inodeOf(const char* name) {
    struct stat s {};
    stat(name, &s);
    return s.st_ino;
}

struct UnanticipatedCase {
    std::string label;
    std::string setName;  // in FILENAME.DAT at the start
    // The player's steps up to the error.
    std::function<void(Player&)> steps;
    std::string report;  // the error line as the console shows it
    int beeps;
};
void PrintTo(const UnanticipatedCase& c, std::ostream* out) {
    *out << c.label;
}

class UnanticipatedErrorTest : public ::testing::TestWithParam<UnanticipatedCase> {};

TEST_P(UnanticipatedErrorTest, IsReportedAndLeavesTheRankingAlone) {
    const UnanticipatedCase& c = GetParam();
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("呼出", 5));
    writeSetName(c.setName);
    const std::string ranking = rankingBytes(defaultRanking());
    writeFile("RANK.DAT", ranking);
    const ino_t rankInode = inodeOf("RANK.DAT");

    HeadlessPlatform screen;
    screen.setLocalTime({7, 7, 7});
    Player player;
    c.steps(player);
    // Added behind the case's own steps, so the report is looked for only after the player has
    // done everything that leads to it.
    player.when(
        "report", [&c](HeadlessPlatform& p) { return p.screenShows(c.report); },
        [](HeadlessPlatform&) {});
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    EXPECT_TRUE(player.finished()) << "waiting for " << player.waitingFor() << "\n"
                                   << screenDump(screen);
    EXPECT_EQ(screen.beepCount(), c.beeps);
    EXPECT_EQ(readFile("RANK.DAT"), ranking);
    // Equal bytes alone would also pass if the game had written the same ranking again; the same
    // inode rules out a replacement.
    EXPECT_EQ(inodeOf("RANK.DAT"), rankInode);
}

// The key is captured by value because the step runs later, during runGame, when this parameter is
// gone.
void typeOnTitle(Player& player, std::string key) {
    player.when("title", titleShown, [key](HeadlessPlatform& p) { p.typeText(key); });
}
void typeOnSetNameEntry(Player& player, std::string name) {
    player.when("set-name entry", setNameEntryShown,
                [name](HeadlessPlatform& p) { p.typeText(name + "\r"); });
}
// A directory at every name the new FILENAME.DAT may be written to first: the rewrite
// cannot begin.
void blockSetNameRewrite(Player& player) {
    player.when("set-name entry", setNameEntryShown, [](HeadlessPlatform& p) {
        for (int attempt = 1; attempt <= temporaryNameAttempts; ++attempt) {
            const std::string temporary = temporaryNameFor("FILENAME", attempt);
            fs::create_directory(temporary);
            // An entry inside makes the directory non-empty, so neither a plain rmdir nor a rename
            // over it can free the name. All this is done before the name is typed, since the
            // Enter key starts the rewrite.
            fs::create_directory(temporary + "/inside");
        }
        p.typeText("QUIZ\r");
    });
}

std::vector<UnanticipatedCase> unanticipatedCases() {
    return {
        {"128 uses of the F key", "QUIZ",
         [](Player& player) {
             for (int i = 0; i < 128; ++i) {
                 typeOnTitle(player, "F");
                 // The error takes the place of the 128th set-name entry, so there are 128 keys
                 // but only 127 names to type.
                 if (i < 127) typeOnSetNameEntry(player, "QUIZ");
             }
         },
         "PEKEWIN6.SRC [119行]:エラー[32]", 0},
        {"128 failed loads", "MISSING",
         [](Player& player) {
             // Typing MISSING again each time keeps the next load failing. Each failure beeps, the
             // last one included, hence 128 beeps with 127 names.
             for (int i = 0; i < 128; ++i) {
                 typeOnTitle(player, " ");
                 if (i < 127) typeOnSetNameEntry(player, "MISSING");
             }
         },
         "PEKEWIN6.SRC [119行]:エラー[32]", 128},
        {"set-name rewrite failing while the ranking's trap stands", "QUIZ",
         [](Player& player) {
             // F reaches the set-name entry without a load, so nothing beeps.
             typeOnTitle(player, "F");
             blockSetNameRewrite(player);
         },
         "PEKEWIN6.SRC [123行]:エラー[64]", 0},
        {"set-name rewrite failing while the loader's trap stands", "MISSING",
         [](Player& player) {
             // The space key starts a game with the set MISSING; its failed load beeps once and
             // leads to the same set-name entry.
             typeOnTitle(player, " ");
             blockSetNameRewrite(player);
         },
         "PEKEWIN6.SRC [123行]:エラー[64]", 1},
    };
}

INSTANTIATE_TEST_SUITE_P(Errors, UnanticipatedErrorTest, ::testing::ValuesIn(unanticipatedCases()));

}  // namespace
}  // namespace pekemaru::testing

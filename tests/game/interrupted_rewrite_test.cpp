// The program ended at any statement of a rewrite of RANK.DAT, and errors that no handler
// of the game anticipates.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "game_harness.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<RankRow> oldRanking{{"ONE", 900},  {"TWO", 800}, {"THREE", 700}, {"FOUR", 600},
                                      {"FIVE", 500}, {"SIX", 400}, {"SEVEN", 200}, {"EIGHT", 100},
                                      {"NINE", 50},  {"TEN", 10}};

std::vector<RankRow> newRanking() {
    std::vector<RankRow> rows = oldRanking;
    rows.insert(rows.begin() + 6, {"NEWCOMER", 300});
    rows.pop_back();
    return rows;
}

struct Fixture {
    ScratchDirectory directory;
    std::vector<QuestionRow> rows = numberedRows("中断", 10);
    HeadlessPlatform screen;
    ObservedPlatform observed{screen};
    Player player;

    Fixture() {
        writeQuestionSet("QUIZ", rows);
        writeSetName("QUIZ");
        writeFile("RANK.DAT", rankingBytes(oldRanking));
        screen.setLocalTime({16, 45, 12});
    }
};

// One game that places 300 at row 7 under the name NEWCOMER.
void playOneGame(Fixture& f, GameRecord& record) {
    GamePlan plan;
    plan.name = "NEWCOMER";
    addGame(f.player, plan, answersOf(f.rows), record);
    f.player.attach(f.screen);
}

TEST(InterruptedRewrite, RankDatIsTheOldOrTheNewRankingAndTheNextStartWorks) {
    // A first game finds the stretch of statements from the typed name to the ranking
    // screen, which holds the whole rewrite.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    {
        Fixture f;
        GameRecord record;
        playOneGame(f, record);
        f.observed.onEventTest([&](std::uint64_t n) {
            if (first == 0 && namePromptShown(f.screen) && f.player.finished() == false &&
                f.player.waitingFor() == "ranking") {
                first = n;
            }
            if (last == 0 && rankingShown(f.screen)) last = n;
        });
        ASSERT_EQ(runGame(f.observed), 0);
        ASSERT_EQ(readFile("RANK.DAT"), rankingBytes(newRanking()));
        ASSERT_GT(first, 0u);
        ASSERT_GT(last, first);
    }
    int endedOld = 0;
    int endedNew = 0;
    std::set<std::pair<std::string, bool>> started;  // the outcomes the next start has seen
    for (std::uint64_t n = first; n <= last; ++n) {
        SCOPED_TRACE("window closed at event test " + std::to_string(n));
        Fixture f;
        GameRecord record;
        playOneGame(f, record);
        f.observed.closeAtEventTest(n);
        ASSERT_EQ(runGame(f.observed), 0);
        const std::string after = readFile("RANK.DAT");
        if (after == rankingBytes(oldRanking)) {
            ++endedOld;
        } else {
            ASSERT_EQ(after, rankingBytes(newRanking()));
            ++endedNew;
        }
        // The next start reads the ranking as it is and shows the title screen; once for
        // each outcome (old or new ranking, with or without the temporary file left).
        if (!started.insert({after, temporaryFiles().empty()}).second) continue;
        HeadlessPlatform again;
        Player title;
        title.when("title", titleShown, [](HeadlessPlatform&) {});
        title.attach(again);
        ASSERT_EQ(runGame(again), 0);
        ASSERT_TRUE(title.finished()) << screenDump(again);
        ASSERT_EQ(readFile("RANK.DAT"), after);
    }
    EXPECT_GT(endedOld, 0);
    EXPECT_GT(endedNew, 0);
}

}  // namespace
}  // namespace pekemaru::testing

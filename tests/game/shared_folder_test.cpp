// Several players in one folder, a full disk and what ended programs leave behind: RANK.DAT
// keeps every entry and its 20 lines, and no temporary file stays.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <set>

#include "child_process.h"
#include "game_harness.h"

namespace pekemaru::testing {
namespace {

// RANK.DAT's rows, for checking what a file holds whatever order equal scores came in.
std::vector<RankRow> rowsOf(const std::string& bytes) {
    std::vector<RankRow> rows;
    std::size_t at = 0;
    for (;;) {
        const std::size_t nameEnd = bytes.find("\r\n", at);
        if (nameEnd == std::string::npos) break;
        const std::size_t scoreEnd = bytes.find("\r\n", nameEnd + 2);
        if (scoreEnd == std::string::npos) break;
        rows.push_back({bytes.substr(at, nameEnd - at),
                        std::stoi(bytes.substr(nameEnd + 2, scoreEnd - nameEnd - 2))});
        at = scoreEnd + 2;
    }
    return rows;
}

// ---- games ending at the same moment ----

class GamesTogetherTest : public ::testing::TestWithParam<int> {};

// The games start together in a folder without RANK.DAT (every one finds it missing), and
// the players type their names at the same moment: every entry is kept.
TEST_P(GamesTogetherTest, KeepEveryEntry) {
    const int players = GetParam();
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("一緒", 10);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    Barrier start(players);
    Barrier names(players);
    const std::vector<int> results = runChildren(players, [&](int i) {
        HeadlessPlatform screen;
        screen.setLocalTime({10, 0, i});
        Player player;
        player.when("opening", openingShown, [&](HeadlessPlatform&) { start.arriveAndWait(); });
        GamePlan plan;
        plan.name = "P" + std::to_string(i);
        plan.beforeName = [&] { names.arriveAndWait(); };
        GameRecord record;
        addGame(player, plan, answersOf(rows), record);
        player.attach(screen);
        return runGame(screen) == 0 && player.finished() ? 0 : 1;
    });
    EXPECT_EQ(results, std::vector<int>(static_cast<std::size_t>(players), 0));

    const std::string bytes = readFile("RANK.DAT");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 20);
    EXPECT_TRUE(bytes.ends_with("\r\n\x1a"));
    const std::vector<RankRow> ranking = rowsOf(bytes);
    ASSERT_EQ(ranking.size(), 10u);
    std::set<std::string> placed;
    for (int k = 0; k < players; ++k) {
        placed.insert(ranking[static_cast<std::size_t>(k)].name);
        EXPECT_GT(ranking[static_cast<std::size_t>(k)].score, 0);
    }
    std::set<std::string> expected;
    for (int i = 0; i < players; ++i)
        expected.insert("P" + std::to_string(i));
    EXPECT_EQ(placed, expected);
    for (int k = players; k < 10; ++k)
        EXPECT_EQ(ranking[static_cast<std::size_t>(k)].score, 0);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Players, GamesTogetherTest, ::testing::Values(2, 8));

// ---- a full disk ----

// Files may grow to a few bytes only, so the new ranking cannot be written: the failure is
// reported, the old RANK.DAT is as it was, and its temporary file is gone.
TEST(FullDisk, LeavesTheOldRankingAndNoTemporaryFile) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("満杯", 10);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    const std::string old = rankingBytes(defaultRanking());
    writeFile("RANK.DAT", old);
    const int result = runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        const rlimit small{64, 64};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
        HeadlessPlatform screen;
        Player player;
        GamePlan plan;
        GameRecord record;
        addGame(player, plan, answersOf(rows), record);
        player.attach(screen);
        runGame(screen);
        return screen.screenShows("エラー[67]") ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile("RANK.DAT"), old);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

// ---- leftovers ----

// What programs that ended during a rewrite left goes at the next start; files of other
// names stay.
TEST(Leftovers, AreRemovedAtTheNextStart) {
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("残り", 5));
    writeSetName("QUIZ");
    const std::string ranking = rankingBytes(defaultRanking());
    writeFile("RANK.DAT", ranking);
    for (const char* name : {"RANK.NEW", "RANK.4194304.NEW", "FILENAME.NEW", "FILENAME.17.NEW"})
        writeFile(name, "");
    for (const char* name : {"RANKING.NEW", "RANK.1X.NEW", "MY.NEW"})
        writeFile(name, "someone's own");
    HeadlessPlatform screen;
    Player player;
    player.when("title", titleShown, [](HeadlessPlatform&) {});
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(temporaryFiles(), (std::vector<std::string>{"MY.NEW", "RANK.1X.NEW", "RANKING.NEW"}));
    EXPECT_EQ(readFile("RANK.DAT"), ranking);
}

}  // namespace
}  // namespace pekemaru::testing

// Placing a final score in RANK.DAT, and RANK.DAT surviving damage and interruptions.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "game_fixture.h"
#include "game_harness.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

std::vector<RankRow> named(const std::vector<int>& scores) {
    std::vector<RankRow> rows;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        rows.push_back({"R" + std::to_string(i + 1), scores[i]});
    }
    return rows;
}

// The same rows as the game would write them, but with the score lines unpadded: a file
// the game accepts and would never write itself.
std::string unpaddedRanking(const std::vector<RankRow>& rows) {
    std::string bytes;
    for (const RankRow& row : rows) {
        bytes += sjis(row.name) + "\r\n" + std::to_string(row.score) + "\r\n";
    }
    return bytes;
}

class RankingTest : public GameTest {
  protected:
    std::vector<QuestionRow> rows = numberedRows("順位", 10);

    void SetUp() override {
        writeQuestionSet("QUIZ", rows);
        writeSetName("QUIZ");
        screen.setLocalTime({8, 30, 45});
    }
};

// ---- placing ----

struct PlacementCase {
    std::string label;
    std::vector<RankRow> before;
    bool allRight;  // 15 right with multiplier 1 gives 300; all wrong gives 0
    std::string name;
    std::string told;  // row 0 when the name is asked; empty when the score does not place
    std::vector<RankRow> after;
    std::vector<std::string> shown;  // ranking screen rows 2 to 10
};
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.label;
}

class PlacementTest : public RankingTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, PlacesTheFinalScore) {
    const PlacementCase& c = GetParam();
    writeFile("RANK.DAT", unpaddedRanking(c.before));
    const struct stat old = [] {
        struct stat s {};
        stat("RANK.DAT", &s);
        return s;
    }();
    GamePlan plan;
    plan.answerRight = [all = c.allRight](int) { return all; };
    plan.placed = !c.told.empty();
    plan.name = c.name;
    GameRecord game;
    addGame(player, plan, answersOf(rows), game);
    EXPECT_EQ(run(), 0);
    expectFinished();

    EXPECT_EQ(game.placeLine, c.told);
    EXPECT_EQ(observed.drew("残念！ランキング外！"), c.told.empty());
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(c.after));
    struct stat now {};
    stat("RANK.DAT", &now);
    EXPECT_NE(now.st_ino, old.st_ino) << "RANK.DAT was not rewritten";
    ASSERT_EQ(game.ranking.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(game.ranking.begin() + 2, game.ranking.begin() + 11),
              c.shown);
}

std::vector<std::string> shownRows(const std::vector<RankRow>& rows) {
    std::vector<std::string> shown;
    for (int k = 1; k <= 9; ++k) {
        const RankRow& row = rows[static_cast<std::size_t>(k - 1)];
        shown.push_back(" " + std::to_string(k) + " ." + row.name + "   " +
                        std::to_string(row.score));
    }
    return shown;
}

std::vector<PlacementCase> placementCases() {
    std::vector<PlacementCase> cases;
    {
        PlacementCase c{"equal to row 4",
                        named({900, 800, 700, 300, 200, 100, 50, 40, 30, 20}),
                        true,
                        "EQUAL",
                        "あなたのランキングは 4 位です",
                        {},
                        {}};
        c.after = named({900, 800, 700, 300, 300, 200, 100, 50, 40, 30});
        c.after[3].name = "EQUAL";
        for (std::size_t i = 4; i < 10; ++i)
            c.after[i].name = "R" + std::to_string(i);
        c.shown = shownRows(c.after);
        cases.push_back(c);
    }
    {
        const std::vector<RankRow> all500 = named(std::vector<int>(10, 500));
        cases.push_back({"below row 10", all500, true, "NOBODY", "", all500, shownRows(all500)});
    }
    {
        PlacementCase c{"place 10",
                        named({900, 800, 700, 600, 500, 400, 350, 330, 310, 100}),
                        true,
                        "TENTH",
                        "あなたのランキングは 10 位です",
                        {},
                        {}};
        c.after = c.before;
        c.after[9] = {"TENTH", 300};
        c.shown = shownRows(c.before);
        cases.push_back(c);
    }
    {
        PlacementCase c{"an empty name",
                        defaultRanking(),
                        false,
                        "",
                        "あなたのランキングは 1 位です",
                        defaultRanking(),
                        {}};
        c.after.insert(c.after.begin(), {"", 0});
        c.after.pop_back();
        c.shown = shownRows(c.after);
        cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scores, PlacementTest, ::testing::ValuesIn(placementCases()));

// ---- a damaged RANK.DAT ----

struct DamageCase {
    std::string label;
    std::string bytes;          // RANK.DAT at the start
    std::vector<RankRow> kept;  // rows read whole, kept in front of the default rows
};
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.label;
}

class DamagedRankingTest : public RankingTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRankingTest, TheProgramStartsAndKeepsTheRowsItCouldRead) {
    const DamageCase& c = GetParam();
    writeFile("RANK.DAT", c.bytes);
    writeFile("RANK.NEW", "left behind by an ended program");
    player.when("title", titleShown, [](HeadlessPlatform&) {});
    EXPECT_EQ(run(), 0);
    expectFinished();
    std::vector<RankRow> expected = c.kept;
    while (expected.size() < 10)
        expected.push_back({"ぴよたろう", 0});
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(expected));
    EXPECT_FALSE(fileExists("RANK.NEW"));
}

std::vector<DamageCase> damageCases() {
    const std::string full = rankingBytes(named({90, 80, 70, 60, 50, 40, 30, 20, 10, 5}));
    // The byte offset just behind the n-th line end of `full`.
    const auto lines = [&full](int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = full.find("\r\n", at) + 2;
        return full.substr(0, at);
    };
    return {
        {"empty", "", {}},
        {"seven lines", lines(7), named({90, 80, 70})},
        {"nineteen lines", lines(19), named({90, 80, 70, 60, 50, 40, 30, 20, 10})},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRankingTest, ::testing::ValuesIn(damageCases()));

TEST_F(RankingTest, AMissingRankingIsCreatedWithTheDefaultRows) {
    player.when("title", titleShown, [](HeadlessPlatform&) {});
    EXPECT_EQ(run(), 0);
    expectFinished();
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(defaultRanking()));
}

}  // namespace
}  // namespace pekemaru::testing

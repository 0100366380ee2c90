// Placing a final score in RANK.DAT, and RANK.DAT surviving damage and interruptions.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "child_process.h"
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
    bool linked = false;        // RANK.DAT is a symbolic link to a file elsewhere
    mode_t mode = 0644;         // the permissions of the damaged file
};
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.label;
}

class DamagedRankingTest : public RankingTest, public ::testing::WithParamInterface<DamageCase> {};

// The repair keeps every row it could read; the damaged bytes stay beside it under a name
// of their own (an earlier copy is kept too), and the end of the program says where. A
// RANK.DAT that links to a file elsewhere becomes a plain file of the folder; the file it
// linked to is left as it was, and the copy holds its bytes, not a link.
TEST_P(DamagedRankingTest, TheProgramStartsKeepsTheRowsItCouldReadAndTheDamagedBytes) {
    const DamageCase& c = GetParam();
    const std::string damaged = c.linked ? "elsewhere/RANK.DAT" : "RANK.DAT";
    if (c.linked) {
        fs::create_directory("elsewhere");
        fs::create_symlink(damaged, "RANK.DAT");
    }
    writeFile(damaged, c.bytes);
    ASSERT_EQ(chmod(damaged.c_str(), c.mode), 0);
    writeFile("RANK.NEW", "left behind by an ended program");
    writeFile("RANK-1.BAD", "an earlier copy");
    player.when("title", titleShown, [](HeadlessPlatform&) {});
    EXPECT_EQ(run(), 0);
    expectFinished();
    std::vector<RankRow> expected = c.kept;
    while (expected.size() < 10)
        expected.push_back({"ぴよたろう", 0});
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(expected));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    EXPECT_EQ(readFile("RANK-1.BAD"), "an earlier copy");
    if (c.bytes.empty()) {
        EXPECT_FALSE(fileExists("RANK-2.BAD"));
        EXPECT_TRUE(notes.empty());
        return;
    }
    ASSERT_TRUE(fileExists("RANK-2.BAD"));
    EXPECT_TRUE(readFile("RANK-2.BAD") == c.bytes);
    EXPECT_FALSE(fs::is_symlink("RANK.DAT"));
    EXPECT_FALSE(fs::is_symlink("RANK-2.BAD"));
    if (c.linked) {
        EXPECT_TRUE(readFile("elsewhere/RANK.DAT") == c.bytes);
    }
    // The copy is no more readable than the file whose bytes it keeps.
    struct stat copy {};
    ASSERT_EQ(stat("RANK-2.BAD", &copy), 0);
    EXPECT_EQ(copy.st_mode & 0777 & ~c.mode, 0u) << std::oct << (copy.st_mode & 0777);
    ASSERT_EQ(notes.all().size(), 1u);
    EXPECT_NE(notes.all()[0].text.find("repaired"), std::string::npos) << notes.all()[0].text;
    EXPECT_EQ(notes.all()[0].arguments, (std::vector<std::string>{"RANK.DAT", "RANK-2.BAD"}));
}

std::vector<DamageCase> damageCases() {
    const std::vector<RankRow> rows = named({90, 80, 70, 60, 50, 40, 30, 20, 10, 5});
    const std::string full = rankingBytes(rows);
    // The byte offset just behind the n-th line end of `full`.
    const auto lines = [&full](int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = full.find("\r\n", at) + 2;
        return full.substr(0, at);
    };
    std::string bareLineFeeds = full;
    for (std::size_t at; (at = bareLineFeeds.find("\r\n")) != std::string::npos;)
        bareLineFeeds.erase(at, 1);
    const auto hugeScore = [&full](const std::string& score) {
        std::string bytes = full;
        bytes.replace(bytes.find(score), score.size(), " 1E+39 ");
        return bytes;
    };
    const std::string longName =
        std::string(40000, 'N') + "\r\n" + full.substr(full.find("\r\n") + 2);
    std::string longScore = full;
    longScore.replace(longScore.find(" 50 "), 4, std::string(40000, '5'));
    const auto without = [&rows](std::initializer_list<std::size_t> bad) {
        std::vector<RankRow> kept;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (std::find(bad.begin(), bad.end(), i + 1) == bad.end()) kept.push_back(rows[i]);
        }
        return kept;
    };
    return {
        {"empty", "", {}},
        {"seven lines", lines(7), named({90, 80, 70})},
        {"cut in row 3", full.substr(0, lines(4).size() + 3), named({90, 80})},
        {"nineteen lines", lines(19), named({90, 80, 70, 60, 50, 40, 30, 20, 10})},
        {"line ends made bare line feeds", bareLineFeeds, {}},
        {"a score of 1E+39 in row 3", hugeScore(" 70 "), without({3})},
        {"a first score of 1E+39", hugeScore(" 90 "), without({1})},
        {"a name of 40,000 bytes", longName, without({1})},
        {"a score line of 40,000 bytes in row 5", longScore, without({5})},
        {"a link to seven lines elsewhere", lines(7), named({90, 80, 70}), true},
        {"a link to a private file elsewhere", lines(7), named({90, 80, 70}), true, 0600},
        {"a private file of seven lines", lines(7), named({90, 80, 70}), false, 0600},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRankingTest, ::testing::ValuesIn(damageCases()));

// ---- RANK.DAT changed by someone else while the name is typed ----

struct ChangeCase {
    std::string label;
    std::function<void()> change;  // at the last question or the name prompt
    std::vector<RankRow> after;    // RANK.DAT at the end
    std::string kept;              // the damaged bytes kept in RANK-1.BAD; empty: no copy
    bool folderKept = false;       // the folder at RANK.DAT was moved to RANK-1.BAD whole
};
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.label;
}

// When the change comes: while question 15 waits, before the ranking is first read, or
// at the name prompt, between the two readings.
enum class ChangeMoment { LastQuestion, Name };
void PrintTo(ChangeMoment moment, std::ostream* out) {
    *out << (moment == ChangeMoment::Name ? "at the name" : "at the last question");
}

class ChangedDuringNameTest
    : public RankingTest,
      public ::testing::WithParamInterface<std::tuple<ChangeCase, ChangeMoment>> {};

const std::vector<RankRow> rowsBeforeTheName = named({90, 80, 70, 60, 50, 40, 30, 20, 10, 5});

// The ranking is read after the last question and again once the name is typed: a file
// damaged, removed or made something other than a file meanwhile loses neither the new
// entry nor a row read before, and a damaged one keeps its bytes as at the title.
TEST_P(ChangedDuringNameTest, LosesNeitherTheEntryNorTheRowsReadBefore) {
    const auto& [c, moment] = GetParam();
    writeFile("RANK.DAT", rankingBytes(rowsBeforeTheName));
    GamePlan plan;
    plan.name = "TYPED";
    (moment == ChangeMoment::Name ? plan.beforeName : plan.beforeLastAnswer) = c.change;
    GameRecord game;
    addGame(player, plan, answersOf(rows), game);
    EXPECT_EQ(run(), 0);
    expectFinished();
    EXPECT_FALSE(fs::is_symlink("RANK.DAT"));
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(c.after));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    std::vector<RunNote> rankingNotes;  // the game's other notes are the sounds'
    for (const auto& note : notes.all()) {
        if (note.text.find("read whole") != std::string::npos) rankingNotes.push_back(note);
    }
    if (c.kept.empty() && !c.folderKept) {
        EXPECT_FALSE(fileExists("RANK-1.BAD"));
        EXPECT_EQ(rankingNotes, std::vector<RunNote>{});
        return;
    }
    if (c.folderKept) {
        EXPECT_EQ(readFile("RANK-1.BAD/inside"), "someone's");
    } else {
        EXPECT_TRUE(readFile("RANK-1.BAD") == c.kept);
    }
    ASSERT_EQ(rankingNotes.size(), 1u);
    EXPECT_NE(rankingNotes[0].text.find("repaired"), std::string::npos) << rankingNotes[0].text;
    EXPECT_EQ(rankingNotes[0].arguments, (std::vector<std::string>{"RANK.DAT", "RANK-1.BAD"}));
}

std::vector<ChangeCase> changeCases() {
    // The new entry on top of the rows read before, the last of them dropping out.
    std::vector<RankRow> typedOnTop = rowsBeforeTheName;
    typedOnTop.insert(typedOnTop.begin(), {"TYPED", 300});
    typedOnTop.pop_back();
    // Another game ended and wrote its row, and then its file was cut to five lines.
    std::vector<RankRow> other = rowsBeforeTheName;
    other.insert(other.begin(), {"OTHER", 95});
    std::string otherCut = rankingBytes(other);
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i)
        at = otherCut.find("\r\n", at) + 2;
    otherCut.resize(at);
    std::vector<RankRow> withOther = typedOnTop;
    withOther.insert(withOther.begin() + 1, {"OTHER", 95});
    withOther.pop_back();
    const std::string cut = rankingBytes(rowsBeforeTheName).substr(0, 40);
    // Another game's file with higher scores, cut in the middle of row 5's score line
    // " 550 ": the " 55" before the cut is no score, so it does not oust row 10.
    const std::vector<RankRow> higher = named({900, 800, 700, 600, 550, 400, 300, 200, 100, 50});
    std::string cutInScore = rankingBytes(higher);
    cutInScore.resize(cutInScore.find(" 550 ") + 3);
    std::vector<RankRow> withHigher(higher.begin(), higher.begin() + 4);
    withHigher.push_back({"TYPED", 300});
    withHigher.insert(withHigher.end(), rowsBeforeTheName.begin(), rowsBeforeTheName.begin() + 5);
    return {
        {"cut to 40 bytes", [] { ASSERT_EQ(truncate("RANK.DAT", 40), 0); }, typedOnTop, cut},
        {"emptied", [] { ASSERT_EQ(truncate("RANK.DAT", 0), 0); }, typedOnTop, ""},
        {"deleted", [] { fs::remove("RANK.DAT"); }, typedOnTop, ""},
        {"replaced by another game's file, cut in a score line",
         [cutInScore] { writeFile("RANK.DAT", cutInScore); }, withHigher, cutInScore},
        {"replaced by another game's file, cut", [otherCut] { writeFile("RANK.DAT", otherCut); },
         withOther, otherCut},
        {"a named pipe",
         [] {
             fs::remove("RANK.DAT");
             ASSERT_EQ(mkfifo("RANK.DAT", 0600), 0);
         },
         typedOnTop, ""},
        {"a link to /dev/zero",
         [] {
             fs::remove("RANK.DAT");
             fs::create_symlink("/dev/zero", "RANK.DAT");
         },
         typedOnTop, ""},
        {"a link to a folder",
         [] {
             fs::remove("RANK.DAT");
             fs::create_directory("elsewhere");
             fs::create_directory_symlink("elsewhere", "RANK.DAT");
         },
         typedOnTop, ""},
        {"a folder",
         [] {
             fs::remove("RANK.DAT");
             fs::create_directory("RANK.DAT");
             writeFile("RANK.DAT/inside", "someone's");
         },
         typedOnTop, "", true},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, ChangedDuringNameTest,
                         ::testing::Combine(::testing::ValuesIn(changeCases()),
                                            ::testing::Values(ChangeMoment::LastQuestion,
                                                              ChangeMoment::Name)));

// Another game's file, whole, turns up while the name is typed, and the score no longer
// places among its rows: the player, who was told a place, is told on the ranking screen
// that it is out of the ranking after all, and the file's rows stay as they are.
TEST_F(RankingTest, AScoreOutrankedWhileTheNameIsTypedIsToldSo) {
    writeFile("RANK.DAT", rankingBytes(named({900, 800, 700, 600, 500, 400, 100, 50, 20, 10})));
    const std::vector<RankRow> better = named({990, 980, 970, 960, 950, 940, 930, 920, 910, 905});
    GamePlan plan;
    plan.name = "TYPED";
    plan.beforeName = [&better] { writeFile("RANK.DAT", rankingBytes(better)); };
    plan.afterName = [](Player& p) {
        p.when(
            "out of the ranking",
            [](HeadlessPlatform& s) {
                return rankingShown(s) && s.rowText(12) == "残念！ランキング外！";
            },
            [](HeadlessPlatform&) {});
    };
    GameRecord game;
    addGame(player, plan, answersOf(rows), game);
    EXPECT_EQ(run(), 0);
    expectFinished();
    EXPECT_EQ(game.placeLine, "あなたのランキングは 7 位です");
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(better));
}

// ---- a RANK.DAT that is there but cannot be used ----

struct UnusableCase {
    std::string label;
    std::function<void()> make;  // makes RANK.DAT
    std::string report;
};
void PrintTo(const UnusableCase& c, std::ostream* out) {
    *out << c.label;
}

class UnusableRankingTest : public ::testing::TestWithParam<UnusableCase> {};

// Played as an unprivileged user: the handler's open fails as the reading's did, the
// report says why, and the folder is left exactly as it was.
TEST_P(UnusableRankingTest, IsReportedWhereItsOpenFailsAndLeftAlone) {
    const UnusableCase& c = GetParam();
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("順位", 5));
    writeSetName("QUIZ");
    c.make();
    const std::vector<std::string> before = directoryNames();
    struct stat old {};
    lstat("RANK.DAT", &old);
    const int result = runInChild(
        [&c] {
            HeadlessPlatform screen;
            Player player;
            player.when(
                "report", [&c](HeadlessPlatform& p) { return p.screenShows(c.report); },
                [](HeadlessPlatform&) {});
            player.attach(screen);
            return runGame(screen) == 0 && player.finished() ? 0 : 1;
        },
        true);
    EXPECT_EQ(result, 0) << "no report " << c.report;
    EXPECT_EQ(directoryNames(), before);
    struct stat now {};
    lstat("RANK.DAT", &now);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mode, old.st_mode);
    EXPECT_EQ(now.st_size, old.st_size);
}

const std::vector<UnusableCase> unusableCases{
    {"mode 000",
     [] {
         writeFile("RANK.DAT", rankingBytes(named({9, 8, 7, 6, 5, 4, 3, 2, 1, 0})));
         chmod("RANK.DAT", 0);
     },
     "PEKEWIN6.SRC [171行]:エラー[75]"},
    {"a directory", [] { fs::create_directory("RANK.DAT"); }, "PEKEWIN6.SRC [171行]:エラー[75]"},
    {"a named pipe", [] { mkfifo("RANK.DAT", 0600); }, "PEKEWIN6.SRC [171行]:エラー[75]"},
};

INSTANTIATE_TEST_SUITE_P(Files, UnusableRankingTest, ::testing::ValuesIn(unusableCases));

TEST_F(RankingTest, AMissingRankingIsCreatedWithTheDefaultRows) {
    player.when("title", titleShown, [](HeadlessPlatform&) {});
    EXPECT_EQ(run(), 0);
    expectFinished();
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(defaultRanking()));
}

}  // namespace
}  // namespace pekemaru::testing

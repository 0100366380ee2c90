// A whole game in a fresh directory, from the opening screen to the opening screen again.

#include <gtest/gtest.h>

#include "game_harness.h"

namespace pekemaru::testing {
namespace {

// A row as the headless backend holds it: `text` from `column`, blanks to column 80.
std::string rowAt(int column, std::string_view utf8) {
    // Columns are counted in bytes: a full-width character takes two in code page 932. rowAt(24, "
    // 500 ") is 24 blanks, 9 bytes of text and 47 blanks.
    std::string row(static_cast<std::size_t>(column), ' ');
    row += sjis(utf8);
    row.resize(80, ' ');
    return row;
}

// Everything is scripted first and checked last: the steps fill the locals by reference while
// runGame runs, and the expectations read them afterwards.
TEST(CompleteGame, FromAFreshDirectoryToTheOpeningAgain) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("一般", 20);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");

    HeadlessPlatform screen;
    screen.setLocalTime({10, 20, 30});
    Player player;
    std::string rankingAtTitle;
    // An empty action still demands that the opening was seen before the title step can match.
    player.when("opening", openingShown, [](HeadlessPlatform&) {});
    // Types nothing, so the title stays up for addGame's own title step, which presses the key.
    // The file is therefore read before the game is played.
    player.when("title", titleShown,
                [&](HeadlessPlatform&) { rankingAtTitle = readFile("RANK.DAT"); });
    GamePlan plan;
    plan.answerRight = [](int n) { return n != 4; };
    plan.multiplier = 2;
    GameRecord game;
    addGame(player, plan, answersOf(rows), game);
    std::vector<std::string> credits;
    player.when("credits", creditsShown, [&](HeadlessPlatform& p) {
        for (int row : {7, 9, 11, 13, 15, 19})
            credits.push_back(p.rowText(row));
    });
    player.when("opening again", openingShown, [](HeadlessPlatform&) {});
    player.attach(screen);

    ASSERT_EQ(runGame(screen), 0);
    ASSERT_TRUE(player.finished()) << "waiting for " << player.waitingFor() << "\n"
                                   << screenDump(screen);

    EXPECT_EQ(rankingAtTitle, rankingBytes(defaultRanking()));

    // Panels are taken while a question waits, so panels[n - 1] shows the standing after n - 1
    // answers. panels[4] follows the wrong answer to question 4: 3 of 4 is 75 %, the run is back
    // to 0 and the 30 points stay.
    ASSERT_EQ(game.panels.size(), 15u);
    const std::array<std::string, 4> first{"正解数 0", "正解率 0", "連続正解数 0", "得点 0"};
    const std::array<std::string, 4> second{"正解数 1", "正解率 100", "連続正解数 1", "得点 10"};
    const std::array<std::string, 4> fourth{"正解数 3", "正解率 100", "連続正解数 3", "得点 30"};
    const std::array<std::string, 4> fifth{"正解数 3", "正解率 75", "連続正解数 0", "得点 30"};
    EXPECT_EQ(game.panels[0], first);
    EXPECT_EQ(game.panels[1], second);
    EXPECT_EQ(game.panels[3], fourth);
    EXPECT_EQ(game.panels[4], fifth);

    // 14 right, the last 11 in a row, multiplier 2: (140 + 110) x 2.
    EXPECT_EQ(game.results[0], rowAt(24, "正解率は 93 %"));
    // Questions 5 to 15 make the run of 11, and 14 of 15 is 93.3, shown as 93.
    EXPECT_EQ(game.results[1], rowAt(24, "得点 140 +連続正解ボーナス 110 x 2 "));
    EXPECT_EQ(game.results[2], rowAt(24, "     500 "));
    EXPECT_EQ(game.results[3], rowAt(24, "正解数 14 "));

    EXPECT_EQ(game.placeLine, "あなたのランキングは 1 位です");
    std::vector<RankRow> expected = defaultRanking();
    // 500 beats ten zeros, so the new row goes in front and the last one drops out, which keeps
    // ten.
    expected.insert(expected.begin(), {"TESTER", 500});
    expected.pop_back();
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(expected));

    std::vector<std::string> ranking{"ランキング", "", " 1 .TESTER   500"};
    // Twelve rows in all: heading, blank, places 1 to 9, blank.
    for (int k = 2; k <= 9; ++k)
        ranking.push_back(" " + std::to_string(k) + " .ぴよたろう   0");
    ranking.push_back("");  // row 10 is kept in the file but not shown
    EXPECT_EQ(game.ranking, ranking);

    const std::string indent(24, ' ');
    const std::vector<std::string> creditLines{indent + "プログラム　ぴよたろう",
                                               indent + "企画　　　　ぴよたろう",
                                               indent + "協力　　　　ケイ",
                                               indent + "　　　　　　ぴこり",
                                               indent + "　　　　　　　他　某市立電脳研究会",
                                               indent + "制作　　　　ＷＩＮＫproject"};
    EXPECT_EQ(credits, creditLines);

    EXPECT_EQ(readFile("FILENAME.DAT"), setNameBytes("QUIZ"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pekemaru::testing

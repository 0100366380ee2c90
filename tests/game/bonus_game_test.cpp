// The bonus game's flickering number: a new value and the next colour on every pass, one
// pass per displayed frame, until the space bar.

#include <gtest/gtest.h>

#include <set>

#include "console/colors.h"
#include "game_harness.h"

namespace pekemaru::testing {
namespace {

TEST(BonusGame, FlickersOnePassAFrameInTurningColoursUntilTheSpaceBar) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("賞", 5);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    HeadlessPlatform screen;
    screen.setLocalTime({13, 14, 15});
    ObservedPlatform observed{screen};
    Player player;
    const std::map<std::string, std::string> answers = answersOf(rows);
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    for (int n = 1; n <= 15; ++n) {
        player.when(
            "question " + std::to_string(n),
            [n](HeadlessPlatform& p) { return questionWaiting(p, n); },
            [&answers](HeadlessPlatform& p) { p.typeText(answers.at(rowFrom(p, 7, 20))); });
    }
    // A space typed before the bonus game cannot end it.
    player.when("last feedback", feedbackShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    int calls = 0;
    player.when(
        "bonus, third pass",
        [&](HeadlessPlatform& p) { return p.rowShows(0, "ボーナスゲーム") && ++calls == 3; },
        [](HeadlessPlatform& p) { p.typeText("x"); });
    player.when(
        "bonus, twelfth pass",
        [&](HeadlessPlatform& p) { return p.rowShows(0, "ボーナスゲーム") && ++calls >= 12; },
        [](HeadlessPlatform& p) { p.typeText(" "); });
    std::string scoreLine;
    player.whenRepeating("results", resultsShown, [&](HeadlessPlatform& p) {
        scoreLine = rowFrom(p, 10, 24);
        p.typeText("k");
    });
    player.attach(screen);
    EXPECT_EQ(runGame(observed), 0);

    std::vector<ObservedPlatform::Run> passes;
    for (const ObservedPlatform::Run& run : observed.runs()) {
        if (run.row == 9 && run.column == 19) passes.push_back(run);
    }
    ASSERT_GE(passes.size(), 12u);
    constexpr int colours[] = {1, 2, 3, 5, 6, 7, 0};
    std::set<std::string> values;
    const std::vector<std::uint32_t>& deadlines = observed.waitDeadlines();
    int earlyWakes = 0;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        EXPECT_EQ(passes[i].ink, TextColorTable[static_cast<std::size_t>(colours[i % 7])]);
        EXPECT_TRUE(passes[i].text == " 1 " || passes[i].text == " 2 " || passes[i].text == " 3 ")
            << passes[i].text;
        values.insert(passes[i].text);
        if (i > 0) {
            // One timed wait for an event between two passes: up to 16 ms later on the
            // virtual clock, or to the same deadline again after an event ended it early.
            ASSERT_EQ(passes[i].waitsBefore, passes[i - 1].waitsBefore + 1);
            if (i > 1) {
                const std::uint32_t step =
                    deadlines[passes[i].waitsBefore - 1] - deadlines[passes[i - 1].waitsBefore - 1];
                EXPECT_TRUE(step == 16 || step == 0) << step;
                if (step == 0) ++earlyWakes;
            }
        }
    }
    EXPECT_EQ(earlyWakes, 1);  // the x typed at the third pass
    EXPECT_GT(values.size(), 1u);
    // The multiplier is the number shown when the space bar was read.
    const std::string last = passes.back().text;
    EXPECT_TRUE(scoreLine.ends_with("x" + last.substr(0, 2))) << scoreLine;
}

}  // namespace
}  // namespace pekemaru::testing

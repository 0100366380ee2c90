// What the game tells its platform for a classroom's teacher, the draw a round hands
// every game, and the room's set that a player's F cannot change: on the headless backend.

#include <gtest/gtest.h>

#include <algorithm>

#include "game_harness.h"

namespace pekemaru::testing {
namespace {

using platform::AnswerOutcome;
using platform::GameScreen;
using platform::RoundDraw;

HeadlessPlatform::Options keepingProgress() {
    HeadlessPlatform::Options options;
    options.keepProgress = true;
    return options;
}

// The screens told by their numbers, with runs of the same screen in a row told once.
std::string screensTold(const HeadlessPlatform& screen) {
    std::string told;
    GameScreen last{};
    for (const auto& seen : screen.progressSeen()) {
        if (!told.empty() && last == seen.where.screen) continue;
        last = seen.where.screen;
        told += std::to_string(static_cast<int>(last)) + " ";
    }
    return told;
}

TEST(ClassroomGame, AWholeGameTellsEveryStepWithItsNumbers) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("一般", 20);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");

    HeadlessPlatform screen(keepingProgress());
    screen.setLocalTime({10, 20, 30});
    Player player;
    player.when("opening", openingShown, [](HeadlessPlatform&) {});
    GamePlan plan;
    plan.answerRight = [](int n) { return n != 4; };
    plan.multiplier = 2;
    GameRecord game;
    addGame(player, plan, answersOf(rows), game);
    player.when("credits", creditsShown, [](HeadlessPlatform&) {});
    player.when("opening again", openingShown, [](HeadlessPlatform&) {});
    player.attach(screen);
    ASSERT_EQ(runGame(screen), 0);
    ASSERT_TRUE(player.finished()) << "waiting for " << player.waitingFor();

    // Opening 1, title 2, question 3 and feedback 4 fifteen times, bonus 5, results 6,
    // name 7, ranking 8, credits 10, the opening and the title again.
    std::string expected = "1 2 ";
    for (int n = 1; n <= 15; ++n)
        expected += "3 4 ";
    expected += "5 6 7 8 10 1 2 ";
    EXPECT_EQ(screensTold(screen), expected);

    // Each question: its screen with the text the player sees and the right choice, then
    // its judging twice, at the key and once the feedback has given its points.
    const auto& seen = screen.progressSeen();
    std::vector<const HeadlessPlatform::ProgressSeen*> questions;
    for (const auto& s : seen) {
        if (s.where.screen == GameScreen::Question) questions.push_back(&s);
    }
    ASSERT_EQ(questions.size(), 15u);
    for (std::size_t i = 0; i < questions.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto& question = *questions[i];
        EXPECT_EQ(question.where.question, static_cast<int>(i) + 1);
        EXPECT_EQ(sjis(question.questionText), sjis(game.questions[i]));
        ASSERT_EQ(question.choices.size(), 5u);
        const QuestionRow* row = nullptr;
        for (const QuestionRow& r : rows) {
            if (r.question == question.questionText) row = &r;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(question.where.right, std::stoi(row->answer));
        for (std::size_t c = 0; c < 5; ++c)
            EXPECT_EQ(question.choices[c], row->choices[c]);
    }

    struct Step {
        std::size_t index;  // into the Feedback reports, two per question
        int question, correct, score, streakBonus;
        AnswerOutcome outcome;
    };
    std::vector<platform::Progress> feedback;
    for (const auto& s : seen) {
        if (s.where.screen == GameScreen::Feedback) feedback.push_back(s.where);
    }
    ASSERT_EQ(feedback.size(), 30u);
    const Step steps[] = {
        {0, 1, 1, 0, 0, AnswerOutcome::Right},    // at the key: counted, no points yet
        {1, 1, 1, 10, 10, AnswerOutcome::Right},  // after the feedback's points
        {6, 4, 3, 30, 30, AnswerOutcome::Wrong},  // the wrong one, at the key
        {7, 4, 3, 30, 0, AnswerOutcome::Wrong},   // the run ended
        {29, 15, 14, 140, 110, AnswerOutcome::Right},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.index);
        const platform::Progress& p = feedback[step.index];
        EXPECT_EQ(p.question, step.question);
        EXPECT_EQ(p.correct, step.correct);
        EXPECT_EQ(p.score, step.score);
        EXPECT_EQ(p.streakBonus, step.streakBonus);
        EXPECT_EQ(p.outcome, step.outcome);
        EXPECT_GE(p.given, 1);
        EXPECT_EQ(p.given == p.right, step.outcome == AnswerOutcome::Right);
    }

    const auto results = std::find_if(seen.begin(), seen.end(), [](const auto& s) {
        return s.where.screen == GameScreen::Results;
    });
    ASSERT_NE(results, seen.end());
    EXPECT_EQ(results->where.accuracy, 93);
    EXPECT_EQ(results->where.multiplier, 2);
    EXPECT_EQ(results->where.finalScore, 500);
}

// The questions one game asks, in order, with its choices, as the player reads them.
std::vector<std::string> questionsAsked(const HeadlessPlatform& screen) {
    std::vector<std::string> asked;
    for (const auto& s : screen.progressSeen()) {
        if (s.where.screen != GameScreen::Question) continue;
        std::string line = s.questionText;
        for (const std::string& choice : s.choices)
            line += "|" + choice;
        asked.push_back(line);
    }
    return asked;
}

// Plays `games` games from the title and gives what each asked; `draw`, when given, is
// handed to the platform before the last game.
std::vector<std::vector<std::string>> playGames(const std::vector<QuestionRow>& rows,
                                                platform::TimeOfDay time, int games,
                                                std::optional<RoundDraw> draw) {
    HeadlessPlatform screen(keepingProgress());
    screen.setLocalTime(time);
    Player player;
    std::vector<std::size_t> starts;
    std::vector<GameRecord> records(static_cast<std::size_t>(games));  // the player keeps them
    for (int g = 0; g < games; ++g) {
        player.when("title, before the game's own step", titleShown, [&, g](HeadlessPlatform& p) {
            starts.push_back(questionsAsked(p).size());
            if (draw && g == games - 1) p.giveRoundDraw(*draw);
        });
        GamePlan plan;
        plan.answerRight = [](int) { return false; };  // 0 still places, above the 0s
        addGame(player, plan, answersOf(rows), records[static_cast<std::size_t>(g)]);
    }
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    EXPECT_TRUE(player.finished()) << "waiting for " << player.waitingFor();
    const std::vector<std::string> all = questionsAsked(screen);
    std::vector<std::vector<std::string>> each;
    for (std::size_t g = 0; g < starts.size(); ++g) {
        const std::size_t end = g + 1 < starts.size() ? starts[g + 1] : all.size();
        each.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(starts[g]),
                          all.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return each;
}

TEST(ClassroomGame, EveryGameOfARoundAsksTheSameQuestionsInTheSameOrder) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("一般", 40);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    const RoundDraw draw{204, {9, 41, 17}};

    // Games at other times of day, one after a game of its own (the generator moved on):
    // the round's draw gives them the same fifteen questions.
    const auto first = playGames(rows, {10, 20, 30}, 1, draw);
    const auto later = playGames(rows, {13, 5, 59}, 2, draw);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(later.size(), 2u);
    ASSERT_EQ(first[0].size(), 15u);
    EXPECT_EQ(later[1], first[0]);

    // Without it the clock decides, as outside a classroom.
    const auto free = playGames(rows, {13, 5, 59}, 1, std::nullopt);
    EXPECT_NE(free[0], first[0]);
    // A draw of another state is another round.
    const auto other = playGames(rows, {10, 20, 30}, 1, RoundDraw{205, {9, 41, 17}});
    EXPECT_NE(other[0], first[0]);
}

TEST(ClassroomGame, ThePlayerCannotChangeTheRoomsSet) {
    struct Case {
        const char* what;
        const char* setName;  // in FILENAME.DAT
        const char* key;      // at the title
    };
    const Case cases[] = {
        {"F at the title starts a game", "QUIZ", "F"},
        {"kana F at the title starts a game", "QUIZ", "\xef\xbe\x8a"},  // ﾊ
        {"a set that does not load: the name typed is not written", "GONE", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory directory;
        writeQuestionSet("QUIZ", numberedRows("一般", 20));
        writeSetName(c.setName);
        const std::string before = readFile("FILENAME.DAT");

        HeadlessPlatform::Options options;
        options.setIsTheRooms = true;
        HeadlessPlatform screen(options);
        Player player;
        player.when("title", titleShown, [&](HeadlessPlatform& p) { p.typeText(c.key); });
        bool asked = false;
        player.when(
            "a question or set-name entry",
            [](HeadlessPlatform& p) { return questionWaiting(p, 1) || setNameEntryShown(p); },
            [&](HeadlessPlatform& p) {
                asked = questionWaiting(p, 1);
                if (!asked) p.typeText("QUIZ\r");
            });
        player.when(
            "the opening after set-name entry, or the question",
            [](HeadlessPlatform&) { return true; }, [](HeadlessPlatform&) {});
        player.attach(screen);
        runGame(screen);
        EXPECT_EQ(asked, std::string(c.setName) == "QUIZ");
        EXPECT_EQ(readFile("FILENAME.DAT"), before);
        EXPECT_TRUE(temporaryFiles().empty());
    }
}

}  // namespace
}  // namespace pekemaru::testing

// The opening and title screens, the title keys, and keys typed while the game does not
// read them.

#include <gtest/gtest.h>

#include <algorithm>

#include "game_fixture.h"
#include "game_harness.h"

namespace pekemaru::testing {
namespace {

// Scripts a player against a headless screen and checks what the opening, the title and the answer
// prompt show and which keys they take. Each test queues its steps in the order the screens should
// come, calls run(), and then looks at the player, the final screen and the record of drawn texts.
// Checks made inside a step see the screen of that moment.
constexpr platform::Rgb white{255, 255, 255};
constexpr platform::Rgb darkGreen{0, 128, 0};

// The texts of a screen: every row must hold exactly these texts at these columns.
struct Placed {
    // Columns count CP932 bytes from 0, so a full-width character takes two. A text has to end by
    // column 80, or the expected row grows longer than the screen's.
    int column;
    int row;
    std::string text;  // UTF-8
};

// Compares whole rows, so a stray text anywhere fails as well as a missing one. "-presents-" at
// column 34 is ten bytes and fills columns 34 to 43 of an otherwise blank row 12.
void expectScreen(const HeadlessPlatform& screen, const std::vector<Placed>& texts) {
    for (int row = 0; row < 24; ++row) {
        std::string expected(80, ' ');
        for (const Placed& t : texts) {
            if (t.row == row)
                expected.replace(static_cast<std::size_t>(t.column), sjis(t.text).size(),
                                 sjis(t.text));
        }
        EXPECT_EQ(screen.rowBytes(row), expected) << "row " << row;
    }
    for (const Placed& t : texts) {
        for (std::size_t i = 0; i < sjis(t.text).size(); ++i) {
            EXPECT_EQ(screen.cell(t.column + static_cast<int>(i), t.row).ink, white)
                << t.text << " at column " << t.column + static_cast<int>(i);
        }
    }
    // The background everywhere else: the corners and a blank cell in the middle.
    const platform::CellSize cell = screen.cellSize();
    const int width = 80 * cell.width;
    const int height = 24 * cell.height;
    // Pixels count from 0, hence width - 1 and height - 1. Cell (5,5) must stay free of text in
    // the screens checked here.
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1},
          std::pair{width - 1, height - 1}, std::pair{5 * cell.width, 5 * cell.height}}) {
        EXPECT_EQ(screen.pixel(x, y), darkGreen) << "pixel " << x << "," << y;
    }
}

class TitleTest : public GameTest {
  protected:
    // The set on disk and the answers looked up with answersOf both come from these rows, so they
    // have to stay the same.
    std::vector<QuestionRow> rows = numberedRows("画面", 5);

    void SetUp() override {
        writeQuestionSet("QUIZ", rows);
        writeSetName("QUIZ");
        screen.setLocalTime({9, 0, 15});
    }
    // If the quit key had not ended the program, this key would start a game.
    void expectNoMoreWaits() {
        // Queue this last. After a proper quit the step is never played, so such tests check
        // gameStarted() or the drawn texts instead of player.finished().
        player.when("still on the title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    }
    // Asks the record of drawn texts, not the current screen, which a later screen may have
    // replaced.
    bool gameStarted() const { return observed.drew("問題ファイル読み込み中"); }
};

TEST_F(TitleTest, OpeningAndTitleShowTheirTextsWhiteOnDarkGreen) {
    player.when("opening", openingShown, [](HeadlessPlatform& p) {
        expectScreen(p, {{32, 11, "ＷＩＮＫproject"}, {34, 12, "-presents-"}});
    });
    player.when("title", titleShown, [](HeadlessPlatform& p) {
        expectScreen(p, {{24, 11, "ぺけまる ver6.0 for windows"}, {32, 14, "HIT ANY KEY"}});
    });
    EXPECT_EQ(run(), 0);
    // The screen checks sit inside the steps; without this line a screen that never came would
    // pass unchecked.
    EXPECT_TRUE(player.finished()) << player.waitingFor() << "\n" << screenDump(screen);
}

struct TitleKey {
    std::string key;  // UTF-8, typed on the title screen
    enum { Quit, SetNameEntry, Game } leadsTo;
};

void PrintTo(const TitleKey& c, std::ostream* out) {
    *out << "key " << c.key;
}

// Takes WithParamInterface and not TestWithParam, because TitleTest already brings the
// ::testing::Test base and a second one would be ambiguous.
class TitleKeyTest : public TitleTest, public ::testing::WithParamInterface<TitleKey> {};

TEST_P(TitleKeyTest, DispatchesOnTheKey) {
    const TitleKey& c = GetParam();
    player.when("title", titleShown, [&](HeadlessPlatform& p) { p.typeText(c.key); });
    switch (c.leadsTo) {
        case TitleKey::Quit:
            expectNoMoreWaits();
            break;
        case TitleKey::SetNameEntry:
            // Reaching the screen is the whole check, so the step does nothing.
            player.when("set-name entry", setNameEntryShown, [](HeadlessPlatform&) {});
            break;
        case TitleKey::Game:
            player.when(
                "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
                [](HeadlessPlatform&) {});
            break;
    }
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(c.leadsTo == TitleKey::Quit && gameStarted())
        << "the quit key did not end the program";
    if (c.leadsTo != TitleKey::Quit) {
        EXPECT_TRUE(player.finished()) << player.waitingFor() << "\n" << screenDump(screen);
    } else {
        EXPECT_TRUE(titleShown(screen));
    }
}

// On a Japanese keyboard in kana input the Q key gives ﾀ and the F key gives ﾊ, so these must act
// like the letters. "あ" stands for double-byte input, which starts a game like other keys.
INSTANTIATE_TEST_SUITE_P(
    Keys, TitleKeyTest,
    ::testing::Values(TitleKey{"Q", TitleKey::Quit}, TitleKey{"q", TitleKey::Quit},
                      TitleKey{"ﾀ", TitleKey::Quit}, TitleKey{"F", TitleKey::SetNameEntry},
                      TitleKey{"f", TitleKey::SetNameEntry}, TitleKey{"ﾊ", TitleKey::SetNameEntry},
                      TitleKey{" ", TitleKey::Game}, TitleKey{"x", TitleKey::Game},
                      TitleKey{"あ", TitleKey::Game}));

TEST_F(TitleTest, AKeyTypedDuringTheOpeningIsTakenByTheTitleScreen) {
    player.when("opening", openingShown, [](HeadlessPlatform& p) { p.typeText("Q"); });
    expectNoMoreWaits();
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(gameStarted());
    // Shows that the title was really reached, and that the key did not end the program during the
    // opening.
    EXPECT_TRUE(observed.drew("HIT ANY KEY"));
    EXPECT_TRUE(titleShown(screen));
}

TEST_F(TitleTest, AKeyTypedDuringTheCreditsIsTakenByTheTitleScreen) {
    GameRecord game;
    addGame(player, GamePlan{}, answersOf(rows), game);
    player.when("credits", creditsShown, [](HeadlessPlatform& p) { p.typeText("q"); });
    // If the title waited again, this step's space would start a second game and the loading text
    // would be counted twice.
    expectNoMoreWaits();
    EXPECT_EQ(run(), 0);
    // One game only: the one played before the credits.
    EXPECT_EQ(std::count(observed.drawnTexts().begin(), observed.drawnTexts().end(),
                         "問題ファイル読み込み中"),
              1);
    EXPECT_TRUE(titleShown(screen)) << screenDump(screen);
}

TEST_F(TitleTest, KeysTypedDuringTheFeedbackAreThrownAway) {
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    // The question text read from row 7, column 20 is the key to its answer, so the test works in
    // whatever order the questions come.
    player.when(
        "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
        [this](HeadlessPlatform& p) { p.typeText(answersOf(rows)[rowFrom(p, 7, 20)]); });
    // All five digits are valid answers, so any left in the queue could answer the next questions.
    // Question 1 was answered correctly, so the panel must read 1 when question 2 waits.
    player.when("feedback", feedbackShown, [](HeadlessPlatform& p) { p.typeText("12345"); });
    std::string panel;
    player.when(
        "question 2", [](HeadlessPlatform& p) { return questionWaiting(p, 2); },
        [&](HeadlessPlatform& p) { panel = rowFrom(p, 17, 3); });
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(player.finished()) << player.waitingFor() << "\n" << screenDump(screen);
    EXPECT_EQ(panel, "正解数 1");
}

TEST_F(TitleTest, ADoubleByteCharacterOrALetterAtTheAnswerDoesNothing) {
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    player.when(
        "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
        [](HeadlessPlatform& p) { p.typeText("あaZ"); });
    // Question 1 is already waiting when the keys are typed. Without the eventsPending test this
    // step could run before the game had read them.
    player.when(
        "question 1 still",
        [](HeadlessPlatform& p) { return questionWaiting(p, 1) && !p.eventsPending(); },
        [this](HeadlessPlatform& p) { p.typeText(answersOf(rows)[rowFrom(p, 7, 20)]); });
    // The correct mark shows that question 1 was still open and that none of the three characters
    // had counted as its answer.
    player.when(
        "right answer", [](HeadlessPlatform& p) { return p.rowShows(12, "○正解"); },
        [](HeadlessPlatform&) {});
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(player.finished()) << player.waitingFor() << "\n" << screenDump(screen);
}

}  // namespace
}  // namespace pekemaru::testing

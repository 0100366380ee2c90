// Loading question sets, choosing one with the F key, and the question draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "game_fixture.h"
#include "game_harness.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view notFound = "ファイルが見つかりません。";
constexpr std::string_view setPrompt = "ファイル名(拡張子は入れないで下さい)》";

class QuestionSetTest : public GameTest {
  protected:
    // The draw depends on the clock (see the test that starts at 12:00:00), so a fixed time keeps
    // the drawn questions the same from run to run.
    void SetUp() override { screen.setLocalTime({14, 25, 36}); }
    // Starts a game on the title screen and records the question text of every question.
    void playRecordingQuestions(std::vector<std::string>& questions) {
        // These steps only run inside run(), and they hold a reference to `questions`: the
        // caller's vector must live until then. The answer is 1 for every question, right or
        // wrong, since only the question texts matter here.
        player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
        for (int n = 1; n <= 15; ++n) {
            player.when(
                "question " + std::to_string(n),
                [n](HeadlessPlatform& p) { return questionWaiting(p, n); },
                [&questions](HeadlessPlatform& p) {
                    // Read before the key is typed, because the answer lets the game move on from
                    // this question.
                    questions.push_back(rowFrom(p, 7, 20));
                    p.typeText("1");
                });
        }
    }
};

// ---- failed loads ----

struct LoadCase {
    std::string label;
    std::function<void()> damage;  // applied to a good set of 5 rows named QUIZ
    bool loads;
};
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.label;
}

class LoadTest : public QuestionSetTest, public ::testing::WithParamInterface<LoadCase> {};

void removeLastLine(const std::string& name) {
    std::string bytes = readFile(name);
    // The search starts at size - 3 to pass over the line end that closes the file. With
    // "a\r\nb\r\n" (6 bytes) it starts at 3, finds the line end at 1 and erases from 3, leaving
    // "a\r\n". The file needs at least two lines and a line end at its end.
    bytes.erase(bytes.rfind("\r\n", bytes.size() - 3) + 2);
    writeFile(name, bytes);
}

TEST_P(LoadTest, FailsToSetNameEntryWithTheMessageAndABeep) {
    const LoadCase& c = GetParam();
    writeQuestionSet("QUIZ", numberedRows("読込", 5));
    writeSetName("QUIZ");
    // The damage comes after the whole good set is written, so each case differs from a loadable
    // set in one respect only.
    c.damage();
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    if (c.loads) {
        player.when(
            "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
            [](HeadlessPlatform&) {});
    } else {
        player.when("set-name entry", setNameEntryShown, [](HeadlessPlatform& p) {
            // Heading, no question files to list here but QUIZ.Q (when it exists), the
            // message, the prompt.
            int row = 0;
            EXPECT_EQ(p.rowText(row++), "ファイル名");
            // The list pushes the later rows down by one: with QUIZ.Q present the message is on
            // row 2 and the prompt on row 3, without it on rows 1 and 2.
            if (fileExists("QUIZ.Q")) {
                EXPECT_EQ(p.rowText(row++), "QUIZ.Q");
            }
            EXPECT_EQ(p.rowText(row++), notFound);
            EXPECT_EQ(p.rowText(row++), setPrompt);
        });
    }
    EXPECT_EQ(run(), 0);
    expectFinished();
    EXPECT_EQ(screen.beepCount(), c.loads ? 0 : 1);
}

std::vector<LoadCase> loadCases() {
    std::vector<LoadCase> cases;
    for (const char* ext : {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"}) {
        cases.push_back({std::string("missing ") + ext,
                         [ext] { fs::remove(std::string("QUIZ") + ext); }, false});
    }
    // Four lines against the five of the other files: a row that is not complete in every file
    // fails the load.
    cases.push_back({"choice file shorter", [] { removeLastLine("QUIZ.S3"); }, false});
    cases.push_back({"answer file shorter", [] { removeLastLine("QUIZ.A"); }, false});
    cases.push_back({"empty count file", [] { writeFile("QUIZ.NO", ""); }, false});
    // 1D300 is 10 to the power 300, while a single-precision real ends near 3.4E38.
    cases.push_back(
        {"count too large for a real", [] { writeFile("QUIZ.NO", "1D300\r\n"); }, false});
    // This case and the next one mark the limit: 100 rows load, 101 do not. Both write the
    // complete set again, so the number of rows is all that changes.
    cases.push_back(
        {"100 questions", [] { writeQuestionSet("QUIZ", numberedRows("百", 100)); }, true});
    cases.push_back(
        {"101 questions", [] { writeQuestionSet("QUIZ", numberedRows("百一", 101)); }, false});
    // The counterpart of the shorter choice file: a sixth line with no question to belong to does
    // no harm.
    cases.push_back({"longer choice file",
                     [] { writeFile("QUIZ.S2", readFile("QUIZ.S2") + sjis("余分な行") + "\r\n"); },
                     true});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sets, LoadTest, ::testing::ValuesIn(loadCases()));

// The load of MISSING fails first, then GOOD is typed and played to its end. When F lists the sets
// again, the heading is on row 0, GOOD.Q on row 1 and the old message still on row 2. Showing it
// again does not beep, so the count stays at 1.
TEST_F(QuestionSetTest, TheMessageStaysAfterALaterGoodGame) {
    const std::vector<QuestionRow> rows = numberedRows("良い", 5);
    writeQuestionSet("GOOD", rows);
    writeSetName("MISSING");
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    player.when("set-name entry", setNameEntryShown,
                [](HeadlessPlatform& p) { p.typeText("GOOD\r"); });
    GameRecord game;
    addGame(player, GamePlan{}, answersOf(rows), game);
    player.when("title after the game", titleShown, [](HeadlessPlatform& p) { p.typeText("F"); });
    player.when("set-name entry again", setNameEntryShown,
                [](HeadlessPlatform& p) { EXPECT_EQ(p.rowText(2), notFound) << screenDump(p); });
    EXPECT_EQ(run(), 0);
    expectFinished();
    EXPECT_EQ(game.questions.size(), 15u);
    EXPECT_EQ(screen.beepCount(), 1);
}

// ---- the F key ----

TEST_F(QuestionSetTest, FListsTheSetsAndSavesTheNewName) {
    const std::vector<QuestionRow> alpha = numberedRows("アルファ", 5);
    const std::vector<QuestionRow> beta = numberedRows("ベータ", 5);
    writeQuestionSet("ALPHA", alpha);
    writeQuestionSet("BETA", beta);
    writeSetName("ALPHA");
    writeFile("FILENAME.NEW", "left behind by an ended program");
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText("F"); });
    std::set<std::string> listed;
    player.when("set-name entry", setNameEntryShown, [&](HeadlessPlatform& p) {
        EXPECT_EQ(p.rowText(0), "ファイル名");
        // Held as a set because the order in which a directory lists its files is not fixed.
        listed = {p.rowText(1), p.rowText(2)};
        // The row between the list and the prompt is where a failed load puts its message; no load
        // has failed here, so it is empty.
        EXPECT_EQ(p.rowText(3), "");
        EXPECT_EQ(p.rowText(4), setPrompt);
        p.typeText("   \r");  // spaces only: an empty name lists again
    });
    player.when(
        "listed again",
        [](HeadlessPlatform& p) { return setNameEntryShown(p) && p.rowText(5).empty(); },
        [](HeadlessPlatform& p) {
            EXPECT_EQ(p.rowText(4), setPrompt) << screenDump(p);
            p.typeText("BETA\r");
        });
    std::string savedAtOpening;
    // Read as soon as the opening shows, which proves that the name is saved before the game
    // starts and not at the end of the program.
    player.when("opening", openingShown,
                [&](HeadlessPlatform&) { savedAtOpening = readFile("FILENAME.DAT"); });
    std::vector<std::string> questions;
    playRecordingQuestions(questions);
    EXPECT_EQ(run(), 0);
    expectFinished();

    EXPECT_EQ(listed, (std::set<std::string>{"ALPHA.Q", "BETA.Q"}));
    // Both listings look the same on the screen, so the second one is proved by the record of
    // drawn texts. Whole texts are compared: the prompt, which begins with the same characters, is
    // not counted.
    EXPECT_EQ(std::count(observed.drawnTexts().begin(), observed.drawnTexts().end(), "ファイル名"),
              2);
    EXPECT_EQ(savedAtOpening, setNameBytes("BETA"));
    EXPECT_FALSE(fileExists("FILENAME.NEW"));
    const std::map<std::string, std::string> betaQuestions = answersOf(beta);
    // Questions from BETA alone show that the new name was also loaded, not just saved.
    for (const std::string& q : questions)
        EXPECT_TRUE(betaQuestions.count(q)) << q;
}

TEST_F(QuestionSetTest, AnEmptyDirectoryListsOnlyTheHeading) {
    writeSetName("NONE");
    // The lower-case letter works like F. With no files to list, row 1 is the empty message row
    // and the prompt follows on row 2.
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText("f"); });
    player.when("set-name entry", setNameEntryShown, [](HeadlessPlatform& p) {
        EXPECT_EQ(p.rowText(0), "ファイル名");
        EXPECT_EQ(p.rowText(1), "");
        EXPECT_EQ(p.rowText(2), setPrompt);
    });
    EXPECT_EQ(run(), 0);
    expectFinished();
}

// ---- the draw ----

TEST_F(QuestionSetTest, ACountOfOneAsksRowOneFifteenTimes) {
    // The files hold five rows but the count file says 1. The draw goes by the count, so rows 2 to
    // 5 never come up.
    writeQuestionSet("ONE", numberedRows("一", 5), "1");
    writeSetName("ONE");
    std::vector<std::string> questions;
    playRecordingQuestions(questions);
    EXPECT_EQ(run(), 0);
    expectFinished();
    EXPECT_EQ(questions, std::vector<std::string>(15, "一の問題1"));
}

TEST_F(QuestionSetTest, ADrawArgumentOfZeroRepeatsOneRow) {
    writeQuestionSet("MANY", numberedRows("多", 20));
    writeSetName("MANY");
    std::vector<std::string> questions;
    // The game starts at 12:00:00: seconds and minutes give the argument 0.
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.setLocalTime({12, 0, 0}); });
    // This adds a second title step: the first one has set the clock, and only then does the space
    // key start the game.
    playRecordingQuestions(questions);
    EXPECT_EQ(run(), 0);
    expectFinished();
    ASSERT_EQ(questions.size(), 15u);
    // Which row is drawn is left open; the test only asks that all 15 questions equal the first.
    // The size check above must stop the test before questions[0] is read from an empty vector.
    EXPECT_EQ(questions, std::vector<std::string>(15, questions[0]));
}

// The game with LONG fills rows 1 to 20. SHORT then overwrites rows 1 and 2 only, while its count
// of 20 lets the draw reach rows 3 to 20, which still hold LONG's questions. The order matters:
// without the first game there would be no earlier rows to reach.
TEST_F(QuestionSetTest, ACountBeyondTheLoadedRowsReachesAnEarlierSet) {
    const std::vector<QuestionRow> longer = numberedRows("長", 20);
    const std::vector<QuestionRow> shorter = numberedRows("短", 2);
    writeQuestionSet("LONG", longer);
    writeQuestionSet("SHORT", shorter, "20");
    writeSetName("LONG");
    std::map<std::string, std::string> answers = answersOf(longer);
    answers.merge(answersOf(shorter));
    GameRecord first;
    addGame(player, GamePlan{}, answers, first);
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText("F"); });
    player.when("set-name entry", setNameEntryShown,
                [](HeadlessPlatform& p) { p.typeText("SHORT\r"); });
    std::vector<std::string> questions;
    playRecordingQuestions(questions);
    EXPECT_EQ(run(), 0);
    expectFinished();
    ASSERT_EQ(questions.size(), 15u);
    bool earlier = false;
    for (const std::string& q : questions) {
        const bool fromShort = q == "短の問題1" || q == "短の問題2";
        // Rows 1 and 2 of LONG are left out because SHORT has replaced them; seeing one of them
        // would mean that the new set was not loaded over the old one.
        const bool fromLongBehind =
            q.starts_with("長の問題") && q != "長の問題1" && q != "長の問題2";
        EXPECT_TRUE(fromShort || fromLongBehind) << q;
        earlier = earlier || fromLongBehind;
    }
    // Without this the test would also pass if the draw stayed within SHORT's two rows.
    EXPECT_TRUE(earlier);
}

}  // namespace
}  // namespace pekemaru::testing

// The lesson's parts that need no network: Progress as the game lays it out, the join
// code's tries, what a student's record keeps through free play and a round, and the
// round's results as a spreadsheet reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classroom/join_gate.h"
#include "classroom/lesson.h"
#include "classroom/lesson_texts.h"
#include "classroom/progress.h"
#include "classroom/round_results.h"

namespace pekemaru::classroom {
namespace {

// Writes the low byte first. The cast to unsigned keeps the bit pattern of a negative value while
// shifting: -5 becomes FB FF FF FF.
void put32(std::string& out, std::int32_t value) {
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * k)) & 0xFF);
}

// Builds a message by hand, so the reader is checked against bytes and not against a writer of its
// own. The fixed part is 21 bytes: the type, eight single bytes and three 32-bit numbers. Each
// text follows behind a two-byte length, low byte first.
std::string progressMessage(int screen, int question, int given, int outcome, int right,
                            int correct, std::int32_t score, std::int32_t finalScore = 0,
                            const std::vector<std::string>& texts = {}) {
    std::string m(1, '\x30');
    // The two closing zeros hold the places of the percentage and the multiplier, which no test
    // here looks at.
    for (const int byte : {screen, question, given, outcome, right, correct, 0, 0})
        m += static_cast<char>(byte);
    put32(m, score);
    put32(m, score);  // streak bonus
    put32(m, finalScore);
    for (const std::string& text : texts) {
        m += static_cast<char>(text.size() & 0xFF);
        m += static_cast<char>(text.size() >> 8);
        m += text;
    }
    return m;
}

TEST(Progress, ReadsTheGamesLayout) {
    // Screen 3 is a question. Its texts are the question itself at index 0 and the five choices at
    // 1 to 5.
    const auto question =
        readProgress(progressMessage(3, 4, 0, 0, 2, 3, 30, 0, {"問い", "a", "b", "c", "d", "e"}));
    ASSERT_TRUE(question);
    EXPECT_EQ(question->screen, GameScreen::Question);
    EXPECT_EQ(question->question, 4);
    EXPECT_EQ(question->right, 2);
    EXPECT_EQ(question->score, 30);
    EXPECT_EQ(question->texts[0], "問い");
    EXPECT_EQ(question->texts[5], "e");

    // Negative scores show that the sign survives the trip through four separate bytes.
    const auto results = readProgress(progressMessage(6, 15, 0, 0, 0, 0, -5, -40));
    ASSERT_TRUE(results);
    EXPECT_EQ(results->finalScore, -40);
}

TEST(Progress, RefusesWhatIsNotProgress) {
    // 27 bytes: the fixed 21, then three for "q" and three for "1". The cases below cut at these
    // offsets.
    const std::string whole = progressMessage(3, 1, 0, 0, 1, 0, 0, 0, {"q", "1"});
    struct Case {
        const char* what;
        std::string message;
        bool read;
        std::string firstText;
    };
    // Only a short fixed part or a screen number out of range refuses the message. Damaged texts
    // are still read as far as they go: the bytes FF 7F announce 32767 bytes, but just "xy"
    // follows, so the text is "xy".
    const std::vector<Case> cases{
        {"too short", whole.substr(0, 20), false, ""},
        {"screen 0", progressMessage(0, 1, 0, 0, 0, 0, 0), false, ""},
        {"screen 11", progressMessage(11, 1, 0, 0, 0, 0, 0), false, ""},
        {"texts cut short", whole.substr(0, whole.size() - 1), true, "q"},
        {"a length past the end", whole.substr(0, 21) + "\xFF\x7Fxy", true, "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readProgress(c.message);
        ASSERT_EQ(read.has_value(), c.read);
        if (read) {
            EXPECT_EQ(read->texts[0], c.firstText);
        }
    }
}

TEST(JoinGate, AnAddressWithTooManyWrongTriesGetsNothingForAWhile) {
    JoinGate gate("123456");
    // The time is handed to each call, so the lockout can pass without the test waiting for it.
    const auto start = JoinGate::Clock::now();
    for (int k = 0; k < JoinGate::triesPerAddress; ++k)
        EXPECT_EQ(gate.tryCode("10.0.0.9", "654321", start), JoinGate::Verdict::Wrong);
    // The code is the right one here: a locked-out address is refused before its code can count.
    EXPECT_EQ(gate.tryCode("10.0.0.9", "123456", start), JoinGate::Verdict::TooManyTries);
    // Another address is not held back by that one's tries.
    EXPECT_EQ(gate.tryCode("10.0.0.8", "123456", start), JoinGate::Verdict::Right);
    // Exactly one lockout after the last wrong try the address is free again; the end of the
    // period is not part of it.
    EXPECT_EQ(gate.tryCode("10.0.0.9", "123456", start + JoinGate::lockout),
              JoinGate::Verdict::Right);
}

TEST(JoinGate, MakesCodesOfSixDigits) {
    const JoinGate a;
    const JoinGate b;
    EXPECT_EQ(a.code().size(), 6u);
    EXPECT_EQ(a.code().find_first_not_of("0123456789"), std::string::npos);
    // Two codes may be equal by chance, so an equal pair fails the test only if a third code
    // equals them too.
    EXPECT_TRUE(a.code() != b.code() || JoinGate().code() != a.code());
}

TEST(Lesson, KeysAreHeldBackOnTheTitleWhileARoundWaits) {
    Lesson lesson;
    const int id = *lesson.addStudent("はなこ", "t");
    // Stands in for a game bound to the student.
    lesson.student(id)->session = 7;
    const Student* s = lesson.student(id);
    EXPECT_FALSE(lesson.withholds(s, GameScreen::Title));  // free play
    lesson.openRound();
    for (const GameScreen screen : {GameScreen::None, GameScreen::Opening, GameScreen::Title})
        EXPECT_TRUE(lesson.withholds(s, screen));
    EXPECT_FALSE(lesson.withholds(s, GameScreen::Question));
    // Starting the round does not release the keys by itself; roundStartSent does so for each
    // student.
    lesson.startRound("2027-01-03 10:00:00");
    EXPECT_TRUE(lesson.withholds(s, GameScreen::Title));  // until its RoundStart
    EXPECT_FALSE(lesson.withholds(nullptr, GameScreen::Title));
    lesson.roundStartSent(id, "2027-01-03 10:00:00");
    EXPECT_FALSE(lesson.withholds(s, GameScreen::Title));
}

TEST(Lesson, ARoundCountsOnlyTheGameItStarted) {
    Lesson lesson;
    const int id = *lesson.addStudent("はなこ", "t");
    lesson.student(id)->session = 7;
    EXPECT_FALSE(lesson.addStudent("はなこ", "u"));  // the name is taken
    // A free game half played when the round opens does not count in it.
    lesson.progress(7, *readProgress(progressMessage(3, 1, 0, 0, 2, 0, 0)), "t0");
    // Feedback for question 1: choice 2 given, outcome 1 (right), one correct answer so far.
    lesson.progress(7, *readProgress(progressMessage(4, 1, 2, 1, 2, 1, 10)), "t0");
    EXPECT_EQ(lesson.student(id)->correct, 1);
    lesson.openRound();
    lesson.startRound("2027-01-03 10:00:00");
    // The old game goes on and reports two correct answers, yet the record stays at 0 because this
    // student's RoundStart has not been sent.
    lesson.progress(7, *readProgress(progressMessage(4, 2, 2, 1, 2, 2, 20)), "t1");
    EXPECT_EQ(lesson.student(id)->correct, 0);
    // Reaching the title, screen 2, is what makes the lesson ask for a RoundStart. The caller
    // sends it and reports back through roundStartSent, and counting begins there.
    const auto effect =
        lesson.progress(7, *readProgress(progressMessage(2, 0, 0, 0, 0, 0, 0)), "t2");
    EXPECT_TRUE(effect.sendRoundStart);
    lesson.roundStartSent(id, "2027-01-03 10:00:01");
    lesson.progress(7, *readProgress(progressMessage(3, 1, 0, 0, 4, 0, 0, 0, {"q"})), "t3");
    // Choice 3 was given where 4 is right, hence outcome 2. Answers and questions are indexed by
    // question number, from 1.
    lesson.progress(7, *readProgress(progressMessage(4, 1, 3, 2, 4, 0, 0)), "t3");
    const Student& s = *lesson.student(id);
    EXPECT_EQ(s.answers[1].given, 3);
    EXPECT_EQ(s.answers[1].outcome, 2);
    EXPECT_EQ(lesson.questions().at(1).right, 4);
    lesson.progress(7, *readProgress(progressMessage(6, 15, 0, 0, 0, 9, 90, 360)), "t4");
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.endTime, "t4");
    // What the game does after its results (a new game from the title) changes nothing.
    lesson.progress(7, *readProgress(progressMessage(4, 1, 1, 1, 1, 1, 10)), "t5");
    EXPECT_EQ(s.finalScore, 360);
    EXPECT_EQ(s.answers[1].given, 3);
}

TEST(Lesson, AStudentsNewGameInARoundGetsTheRoundsDrawAgain) {
    Lesson lesson;
    const int id = *lesson.addStudent("はなこ", "t");
    lesson.bindGame(id, 7);
    lesson.openRound();
    lesson.startRound("2027-01-03 10:00:00");
    lesson.progress(7, *readProgress(progressMessage(2, 0, 0, 0, 0, 0, 0)), "t0");
    lesson.roundStartSent(id, "t0");
    lesson.progress(7, *readProgress(progressMessage(3, 1, 0, 0, 4, 0, 0, 0, {"q"})), "t1");
    lesson.progress(7, *readProgress(progressMessage(4, 1, 4, 1, 4, 1, 10)), "t1");
    // The game ends half played; the page comes back with a new game.
    lesson.bindGame(id, 8);
    // The new session has had no RoundStart, so its title is held back again although the
    // student's first game had one.
    const Student& s = *lesson.student(id);
    EXPECT_TRUE(lesson.withholds(&s, GameScreen::Title));
    const auto effect =
        lesson.progress(8, *readProgress(progressMessage(2, 0, 0, 0, 0, 0, 0)), "t2");
    EXPECT_TRUE(effect.sendRoundStart);
    // The second start wipes what the abandoned game had scored and moves the start time to t2.
    lesson.roundStartSent(id, "t2");
    EXPECT_EQ(s.correct, 0);
    EXPECT_EQ(s.answers[1].given, 0);
    EXPECT_EQ(s.startTime, "t2");
    // A student who finished the round plays on freely: nothing more is counted.
    lesson.progress(8, *readProgress(progressMessage(6, 15, 0, 0, 0, 9, 90, 360)), "t3");
    // Finishing outlasts a change of game: session 9 is neither held back nor sent a RoundStart,
    // and the final score stays.
    lesson.bindGame(id, 9);
    EXPECT_FALSE(lesson.withholds(&s, GameScreen::Title));
    EXPECT_FALSE(lesson.progress(9, *readProgress(progressMessage(2, 0, 0, 0, 0, 0, 0)), "t4")
                     .sendRoundStart);
    EXPECT_EQ(s.finalScore, 360);
}

TEST(Lesson, KeepsAtMostItsBoundOfStudents) {
    Lesson lesson;
    // Names and tokens all differ, so only the bound can cause the refusal that follows.
    for (std::size_t k = 0; k < Lesson::maxStudents; ++k)
        ASSERT_TRUE(lesson.addStudent("s" + std::to_string(k), "t" + std::to_string(k)));
    EXPECT_FALSE(lesson.addStudent("one more", "u"));
    // Ids count from 1, so this removes the first student. The refused name must not have stayed
    // reserved, or the next line would fail.
    lesson.removeStudent(1);
    EXPECT_TRUE(lesson.addStudent("one more", "u"));
}

TEST(RoundResults, ASpreadsheetReadsNamesAsText) {
    Lesson lesson;
    for (const char* name : {"=1+1", "a\"b", "-x"}) {
        const int id = *lesson.addStudent(name, name);
        // Set by hand, as no round is run here.
        lesson.student(id)->started = true;
    }
    const std::string csv = roundResultsCsv(lesson, Language::Japanese);
    // The UTF-8 byte order mark, by which a spreadsheet recognises the encoding.
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    // An apostrophe in front keeps a name beginning with = or - from being taken as a formula. The
    // line break in the search pins the name to the first column.
    EXPECT_NE(csv.find("\r\n\"'=1+1\","), std::string::npos);
    // Inside a quoted field a quote is written twice.
    EXPECT_NE(csv.find("\r\n\"a\"\"b\","), std::string::npos);
    EXPECT_NE(csv.find("\r\n\"'-x\","), std::string::npos);
    // The date and time keep their digits and lose their separators, colons included.
    EXPECT_EQ(roundResultsName("2027-01-03 14:05:09"), "ROUND-20270103-140509.CSV");
}

}  // namespace
}  // namespace pekemaru::classroom

#include <cmath>

#include "base/text.h"
#include "files/number_parse.h"
#include "files/number_rules.h"
#include "files/random.h"
#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
constexpr int red = 2;
constexpr int cyan = 5;
constexpr int white = 7;

std::int32_t tableRow(float value) {
    return toInteger(value, NumberKind::Int32);
}
}  // namespace

// [23] The draw's argument is the clock's seconds and minutes as one number (100 x seconds
// + minutes), and the seconds are mixed into the generator.
void QuizGame::seedQuestions() {
    const std::string seconds = mid(console_.clockText(), 7, 2);
    const std::string minutes = mid(console_.clockText(), 4, 2);
    state_.randomArgument = storeSingle(parseNumber(join(seconds, minutes)).value);
    step();
    services_.random.mixSeed(
        toInteger(parseNumber(right(console_.clockText(), 2)).value, NumberKind::Int32));
}

bool QuizGame::answerKeyIsChoice() const {
    const std::string& key = state_.answerKey;
    return key.size() == 1 && key[0] >= '1' && key[0] <= '5';
}

// [27]-[51] One question: its screen with the score panel as it stands before the answer,
// a key 1 to 5, the judging and its feedback.
void QuizGame::askQuestion() {
    QuestionSet& set = state_.questions;
    ScoreBoard& board = state_.board;
    line(27);
    board.questionNumber = storeSingle(board.questionNumber + 1);
    line(28);
    console_.clear();
    step();
    printAt(15, 5, {item(texts::questionLabel), item(board.questionNumber)});
    playEffect(29, texts::newQuestionSound);
    line(32);
    // Each draw is independent: a row can come up again, and nothing remembers the rows
    // asked.
    state_.questionIndex = storeSingle(
        integerPart(services_.random.next(state_.randomArgument) * double{set.questionCount}) + 1);
    line(33);
    const std::int32_t row = tableRow(state_.questionIndex);
    // The locate comes before the print statement reads its table, so a row outside the
    // table is reported where the cursor then stands.
    console_.locate(20, 7, std::nullopt);
    step();
    print({item(set.questionText.at(row))});
    constexpr int choiceRows[ChoicesPerQuestion] = {12, 14, 16, 18, 20};
    for (int i = 0; i < 4; ++i) {
        line(static_cast<std::uint16_t>(34 + i));
        console_.locate(25, choiceRows[i], std::nullopt);
        step();
        print({item(set.choiceText[i].at(row))});
    }
    line(38);
    float answeredSoFar = storeSingle(board.questionNumber - 1);
    line(39);
    if (answeredSoFar == 0) answeredSoFar = 1;
    line(40);
    board.accuracyPercent =
        storeSingle(std::floor(100.0 * board.correctCount / double{answeredSoFar}));
    step();
    console_.locate(25, choiceRows[4], std::nullopt);
    step();
    print({item(set.choiceText[4].at(row))});
    line(41);
    printAt(3, 15, {item(texts::yourScore)});
    line(42);
    printAt(3, 17, {item(texts::correctLabel), item(board.correctCount)});
    line(43);
    printAt(3, 18, {item(texts::accuracyLabel), item(board.accuracyPercent)});
    line(44);
    printAt(3, 19, {item(texts::runLabel), computed(double{board.streakBonus} / 10)});
    line(45);
    printAt(3, 20, {item(texts::scoreLabel), item(board.score)});
    reportQuestion(row);
    // Every key but 1 to 5 is taken and ignored; a key typed early is a valid answer.
    do {
        line(46);
        state_.answerKey = console_.pollKey();
        line(47);
    } while (!answerKeyIsChoice());
    line(48);
    if (state_.answerKey == set.answerText.at(tableRow(state_.questionIndex))) {
        step();
        board.correctCount = storeSingle(board.correctCount + 1);
        reportAnswer(row, true);
        step();
        call([this] { correctFeedback(); });
        reportAnswer(row, true);  // with the points the feedback gave
    }
    line(49);
    if (state_.answerKey != set.answerText.at(tableRow(state_.questionIndex))) {
        reportAnswer(row, false);
        step();
        call([this] { wrongFeedback(); });
        reportAnswer(row, false);  // with the run ended
    }
    // Keys typed during the feedback are thrown away.
    drainKeys(50);
    line(51);
    console_.clear();
    step();  // the loop's end
}

// [73]-[79] A right answer: the mark in red, its sound, the points, two seconds.
void QuizGame::correctFeedback() {
    ScoreBoard& board = state_.board;
    line(74);
    console_.locate(12, 12, std::nullopt);
    step();
    textColor(red);
    step();
    print({item(texts::correctMark)});
    step();
    textColor(white);
    playEffect(75, texts::correctSound);
    line(78);
    board.score = storeSingle(board.score + 10);
    step();
    board.streakBonus = storeSingle(board.streakBonus + 10);
    line(79);
    console_.wait(200);
    step();  // the return
}

// [80]-[86] A wrong answer: the mark in cyan, its sound, the run starts again, two seconds.
// The score and the count of right answers stay.
void QuizGame::wrongFeedback() {
    line(81);
    console_.locate(12, 12, std::nullopt);
    step();
    textColor(cyan);
    step();
    print({item(texts::wrongMark)});
    step();
    textColor(white);
    playEffect(82, texts::wrongSound);
    line(85);
    state_.board.streakBonus = 0;
    line(86);
    console_.wait(200);
    step();  // the return
}

}  // namespace pekemaru

/*
 * Turns the game's state into progress records and hands them to the platform. Every report starts
 * from one snapshot of the score board, with its floats made into whole numbers; the question and
 * feedback reports then add texts or choice numbers from the question tables and the last answer
 * key. Nothing here changes the score board.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "game/quiz_routine.h"

namespace pekemaru {

namespace {

// A number of the score board as a whole number; the board holds whole numbers, but a
// set or a ranking can make anything of them.
int whole(float value) {
    // NaN and the infinities have no whole number and count as 0.
    if (!std::isfinite(value)) return 0;
    // The limit is a double because a float cannot hold 2147483647 exactly.
    constexpr double largest = std::numeric_limits<int>::max();
    // Clamping comes before the cast, since converting an out-of-range value to int is undefined;
    // -2.5 gives -3.
    return static_cast<int>(std::clamp(std::floor(double{value}), -largest, largest));
}

// A choice's number from a one-character text "1" to "5"; 0 for anything else.
int choiceNumber(std::string_view text) {
    // The size test comes first, so an empty text is never indexed; "3" gives 3, "12" gives 0.
    return text.size() == 1 && text[0] >= '1' && text[0] <= '5' ? text[0] - '0' : 0;
}

}  // namespace

platform::Progress QuizGame::progressAt(platform::GameScreen screen) const {
    const ScoreBoard& board = state_.board;
    platform::Progress where;
    where.screen = screen;
    where.question = whole(board.questionNumber);
    where.correct = whole(board.correctCount);
    where.accuracy = whole(board.accuracyPercent);
    where.multiplier = whole(board.bonusMultiplier);
    where.score = whole(board.score);
    where.streakBonus = whole(board.streakBonus);
    where.finalScore = whole(board.finalScore);
    return where;
}

void QuizGame::report(platform::GameScreen screen) {
    services_.platform.progress(progressAt(screen));
}

void QuizGame::reportQuestion(std::int32_t row) {
    QuestionSet& set = state_.questions;
    std::array<std::string_view, ChoicesPerQuestion> choices;
    for (int i = 0; i < ChoicesPerQuestion; ++i)
        choices[static_cast<std::size_t>(i)] = set.choiceText[i].at(row);
    platform::Progress where = progressAt(platform::GameScreen::Question);
    where.right = choiceNumber(set.answerText.at(row));
    where.questionText = set.questionText.at(row);
    where.choices = choices;
    services_.platform.progress(where);
}

// `right` is the caller's verdict, not derived here from the two choice numbers.
void QuizGame::reportAnswer(std::int32_t row, bool right) {
    platform::Progress where = progressAt(platform::GameScreen::Feedback);
    where.given = choiceNumber(state_.answerKey);
    where.right = choiceNumber(state_.questions.answerText.at(row));
    where.outcome = right ? platform::AnswerOutcome::Right : platform::AnswerOutcome::Wrong;
    services_.platform.progress(where);
}

}  // namespace pekemaru

#include <cmath>

#include "files/number_rules.h"
#include "files/random.h"
#include "game/quiz_routine.h"

namespace pekemaru {

// [21]-[72] One complete game: loading, 15 questions, the bonus game, the results, the
// ranking and the credits. A set that does not load sends the player to set-name entry.
Phase QuizGame::playOneGame() {
    ScoreBoard& board = state_.board;
    line(21);
    console_.clear();
    line(22);
    run_.openCall();
    if (!loadQuestionSet()) return Phase::SetNameEntry;
    line(23);
    // A classroom's round gives every game of the round one generator state and one clock
    // for the draw, so that they all ask the same questions in the same order.
    const std::optional<platform::RoundDraw> round = services_.platform.takeRoundDraw();
    if (round) {
        services_.random.setState(round->generatorState);
        console_.fixClock(round->clock);
    }
    seedQuestions();
    console_.fixClock(std::nullopt);
    line(24);
    run_.trap().disarm();
    line(25);
    board.questionNumber = 0;
    line(26);
    for (int pass = 0; pass < QuestionsPerGame; ++pass)
        askQuestion();
    line(52);
    board.accuracyPercent =
        storeSingle(std::floor(100.0 * board.correctCount / board.questionNumber));
    line(53);
    call([this] { bonusGame(); });
    showResults();
    line(61);
    call([this] { enterRanking(); });
    line(62);
    call([this] { showRanking(); });
    showCredits();
    line(72);
    return Phase::Opening;
}

}  // namespace pekemaru

#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

// [54]-[60] The accuracy rate, how the final score is made up, the right answers; then a
// new key, not one typed before the screen.
void QuizGame::showResults() {
    const ScoreBoard& board = state_.board;
    line(54);
    console_.clear();
    step();
    console_.locate(24, 8, std::nullopt);
    line(55);
    print({item(texts::accuracyResult), item(board.accuracyPercent), item(texts::percentSign)});
    line(56);
    printAt(24, 10,
            {item(texts::scoreLabel), item(board.score), item(texts::plusSign),
             item(texts::streakBonusLabel), item(board.streakBonus), item(texts::timesSign),
             item(board.bonusMultiplier)});
    line(57);
    printAt(24, 12, {item(texts::finalScoreIndent), item(board.finalScore)});
    line(58);
    printAt(24, 14, {item(texts::correctLabel), item(board.correctCount)});
    report(platform::GameScreen::Results);
    drainKeys(59);
    waitForKey(60);
}

}  // namespace pekemaru

#include "files/number_rules.h"
#include "files/random.h"
#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
constexpr int white = 7;
// One pass of the flickering number per displayed frame.
constexpr std::uint32_t passMilliseconds = 16;
}  // namespace

// [146]-[160] A number 1 to 3 flickers in changing colours until the space bar stops it;
// the number shown then is the multiplier of the final score.
void QuizGame::bonusGame() {
    ScoreBoard& board = state_.board;
    line(147);
    console_.clear();
    step();
    float bonusColor = 0;
    // Keys typed before, even during the last question's feedback, cannot end the game.
    drainKeys(148);
    line(149);
    print({item(texts::bonusTitle)});
    report(platform::GameScreen::Bonus);
    std::string key;
    do {
        line(150);
        console_.locate(19, 9, std::nullopt);
        step();
        // toInteger(10 r) divided by 3: 1 for 0 to 5, 2 for 6 to 8, 3 for 9 and 10.
        board.bonusMultiplier =
            storeSingle(integerDivide(double{services_.random.next(1)} * 10, 3));
        step();
        if (board.bonusMultiplier == 0) board.bonusMultiplier = 1;
        // Colours 1, 2, 3, 5, 6, 7, 0 and again: green (4) is skipped.
        line(151);
        bonusColor = storeSingle(bonusColor + 1);
        line(152);
        if (bonusColor == 4) bonusColor = 5;
        line(153);
        if (bonusColor == 8) bonusColor = 0;
        line(154);
        textColor(toInteger(bonusColor, NumberKind::Int16));
        line(155);
        print({item(board.bonusMultiplier)});
        paceBonusPass();
        line(156);
        key = console_.pollKey();
        step();
    } while (key != " ");
    line(157);
    textColor(white);
    line(158);
    board.finalScore =
        storeSingle((double{board.score} + board.streakBonus) * board.bonusMultiplier);
    line(159);
    console_.wait(100);
    line(160);  // the return
}

// Shows the pass's number for about one frame before the keyboard is polled, so the
// flicker can be seen and the loop does not keep the processor busy. The wait ends early
// when an event arrives; the next statement's stepping takes it.
void QuizGame::paceBonusPass() {
    platform::Platform& platform = services_.platform;
    platform.present();
    if (platform.eventWaiting()) return;
    platform.waitEvent(platform.milliseconds() + passMilliseconds);
}

}  // namespace pekemaru

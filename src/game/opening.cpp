#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
constexpr int darkGreen = 8;
constexpr int white = 7;
}  // namespace

// [9]-[12] The black window turns dark green, the project's name shows for two seconds.
Phase QuizGame::showOpening() {
    report(platform::GameScreen::Opening);
    line(9);
    console_.paint(0, 0, darkGreen, false);
    line(10);
    // The background stays dark green for the rest of the run: later colour changes set
    // the text colour only.
    console_.setColor(white, darkGreen, std::nullopt);
    step();
    console_.clear();
    step();
    printAt(32, 11, {item(texts::projectName)});
    line(11);
    printAt(34, 12, {item(texts::presents)});
    line(12);
    console_.wait(200);
    step();
    console_.paint(0, 0, darkGreen, false);
    return Phase::Title;
}

}  // namespace pekemaru

#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
bool isAnyOf(const std::string& key, std::string_view a, std::string_view b, std::string_view c) {
    return key == a || key == b || key == c;
}
}  // namespace

// [13]-[20] The title screen: the start-up files, the title, and the key that decides.
Phase QuizGame::showTitle() {
    line(13);
    console_.clear();
    step();
    textColor(7);
    line(14);
    call([this] { readSetName(); });
    step();
    call([this] { prepareRanking(); });
    line(15);
    printAt(24, 11, {item(texts::gameTitle)});
    line(16);
    printAt(32, 14, {item(texts::hitAnyKey)});
    report(platform::GameScreen::Title);
    // A busy loop: every pass goes through statement stepping, which keeps the window
    // responsive and lets typed keys into the queue.
    do {
        line(17);
        state_.titleKey = console_.pollKey();
        line(18);
    } while (state_.titleKey.empty());
    line(19);
    if (isAnyOf(state_.titleKey, "Q", "q", texts::quitKanaKey)) run_.endProgram(0);
    line(20);
    // In a classroom the set is the room's: F starts a game like any other key.
    if (isAnyOf(state_.titleKey, "F", "f", texts::setKanaKey) &&
        !services_.platform.setIsTheRooms()) {
        // Set-name entry never returns to this call: it goes on with the opening screen,
        // and the call stays open.
        run_.openCall();
        return Phase::SetNameEntry;
    }
    return Phase::Game;
}

}  // namespace pekemaru

#include "game/quiz_game.h"

#include <string>

#include "base/run_error.h"
#include "files/file_table.h"
#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

void runQuizGame(Services& services) {
    GameState state(services.run.trap());
    QuizGame game(services, state);
    game.startUp();
    Phase phase = Phase::Opening;
    for (;;) {
        switch (phase) {
            case Phase::Opening:
                phase = game.showOpening();
                break;
            case Phase::Title:
                phase = game.showTitle();
                break;
            case Phase::SetNameEntry:
                phase = game.enterSetName();
                break;
            case Phase::Game:
                phase = game.playOneGame();
                break;
        }
    }
}

QuizGame::QuizGame(Services& services, GameState& state)
    : services_(services), run_(services.run), console_(services.console), state_(state) {}

void QuizGame::print(std::initializer_list<PrintItem> items) {
    console_.beginPrint();
    if (items.size() == 0) {
        console_.printText({}, ItemSeparator::EndLine);
        return;
    }
    // The empty list has returned above, so a last item exists. It is recognised by address, so an
    // earlier item with the same text still gets Adjacent.
    const PrintItem* last = items.end() - 1;
    for (const PrintItem& it : items) {
        const ItemSeparator separator =
            &it == last ? ItemSeparator::EndLine : ItemSeparator::Adjacent;
        if (it.isNumber) {
            console_.printNumber(it.number, it.kind, separator);
        } else {
            console_.printText(it.text, separator);
        }
    }
}

void QuizGame::printAt(int column, int row, std::initializer_list<PrintItem> items) {
    console_.locate(column, row, std::nullopt);
    step();
    print(items);
}

void QuizGame::textColor(int color) {
    console_.setColor(color, std::nullopt, std::nullopt);
}

void QuizGame::drainKeys(std::uint16_t n) {
    std::string key;
    do {
        line(n);
        key = console_.pollKey();
        step();
    } while (!key.empty());
}

// The key that ends the wait is taken and dropped; the caller learns only that one came.
void QuizGame::waitForKey(std::uint16_t n) {
    std::string key;
    do {
        line(n);
        key = console_.pollKey();
        step();
    } while (key.empty());
}

// Closing comes before deleting, so the file is no longer open when it is removed. The RunError is
// caught because an exception leaving a destructor would end the program.
PendingTemporary::~PendingTemporary() {
    if (files_ == nullptr) return;
    try {
        files_->closeAll();
        files_->deleteFile(name_);
    } catch (const RunError&) {
        // Not made at all, or not removable: nothing more can be done here.
    }
}

// The lock is taken the moment its holder lets go; the wait looks at the program's events
// now and then, so that a break or a closed window still ends a game that waits long.
void QuizGame::takeFolderLock(FolderLock& lock) {
    while (!lock.take(std::chrono::milliseconds(100)))
        console_.wait(1);
}

}  // namespace pekemaru

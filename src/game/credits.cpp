#include "files/listing_table.h"
#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
constexpr int listingChannel = 1;
}  // namespace

// [63]-[71] The counters start again from 0 for the next game; the credits stay for two
// seconds, and keys typed meanwhile wait for the title screen.
void QuizGame::showCredits() {
    ScoreBoard& board = state_.board;
    line(63);
    console_.clear();
    report(platform::GameScreen::Credits);
    step();
    board.score = 0;
    step();
    board.streakBonus = 0;
    step();
    board.finalScore = 0;
    step();
    board.correctCount = 0;
    struct Credit {
        int row;
        std::string_view text;
    };
    constexpr Credit credits[] = {
        {7, texts::creditProgram}, {9, texts::creditPlanning}, {11, texts::creditHelp},
        {13, texts::creditHelp2},  {15, texts::creditHelp3},   {19, texts::creditMade},
    };
    std::uint16_t n = 64;
    for (const Credit& credit : credits) {
        line(n++);
        printAt(24, credit.row, {item(credit.text)});
    }
    line(70);
    console_.wait(200);
    line(71);
    console_.clear();
}

// [221]-[231] The question files of the working directory, one per line under the
// heading, in the order the directory gives them.
void QuizGame::listSets() {
    ListingTable& listings = services_.listings;
    line(222);
    print({item(texts::setListHeading)});
    line(224);
    listings.open(listingChannel, texts::questionPattern);
    for (;;) {
        line(226);
        listings.fetch(listingChannel);
        line(227);
        if (listings.exhausted(listingChannel) != 0) break;
        line(228);
        print({item(listings.entryField(listingChannel, 0))});
        step();  // back to [226]
    }
    line(230);
    listings.close(listingChannel);
    line(231);
}

}  // namespace pekemaru

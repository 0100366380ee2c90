#include "files/file_table.h"
#include "files/number_parse.h"
#include "files/number_rules.h"
#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
constexpr int rankChannel = 1;
constexpr int rowsShown = 9;
}  // namespace

// Rows 1 to 10 from RANK.DAT: a name line and a score line each. rankRowsRead_ counts
// the rows taken whole, for the recovery when the file turns out to be damaged.
void QuizGame::readRanking(const RankingReadLines& lines) {
    FileTable& files = services_.files;
    RankingTable& ranking = state_.ranking;
    rankRowsRead_ = 0;
    line(lines.open);
    files.open(texts::rankFile, FileMode::Input, ShareMode::DenyNone, rankChannel);
    line(lines.loop);
    for (int k = 1; k <= RankingRows; ++k) {
        line(lines.name);
        files.readLine(rankChannel, ranking.names.at(k));
        if (lines.scoreText != 0) {
            line(lines.scoreText);
        } else {
            step();
        }
        files.readLine(rankChannel, ranking.scoreTexts.at(k));
        line(lines.scoreValue);
        ranking.scores.at(k) = storeSingle(parseNumber(ranking.scoreTexts.at(k)).value);
        rankRowsRead_ = k;
        step();  // the loop's end
    }
    line(lines.close);
    files.closeAll();
}

// Rows 1 to 10 to the temporary file open on the ranking's channel, which then takes the
// place of RANK.DAT in one step: whenever the program ends, RANK.DAT is the old ranking
// or the new one, never a part of either.
void QuizGame::writeRanking(std::uint16_t loop, std::uint16_t close) {
    FileTable& files = services_.files;
    RankingTable& ranking = state_.ranking;
    line(loop);
    for (int k = 1; k <= RankingRows; ++k) {
        line(static_cast<std::uint16_t>(loop + 1));
        files.beginPrint(rankChannel);
        files.printText(ranking.names.at(k), ItemSeparator::EndLine);
        line(static_cast<std::uint16_t>(loop + 2));
        files.beginPrint(rankChannel);
        files.printNumber(ranking.scores.at(k), NumberKind::Single, ItemSeparator::EndLine);
        line(static_cast<std::uint16_t>(loop + 3));
    }
    line(close);
    files.closeAll();
    step();
    files.replaceFile(texts::rankTemporary, texts::rankFile);
}

// [161]-[169] At every title screen: RANK.DAT must be readable. An error of the reading
// itself writes a new file and reads again; any other error goes to the report.
void QuizGame::prepareRanking() {
    for (;;) {
        line(162);
        run_.trap().arm(HandlerEntry::CreateRanking);
        if (run_.guard([this] {
                readRanking({163, 164, 165, 166, 167, 168});
            }) == HandlerEntry::None) {
            break;
        }
        createRanking();
    }
    line(169);
}

// [170]-[177] RANK.DAT could not be read: missing, or damaged. The channels are closed
// first, since the damaged file may still be open. The rows read whole before the failure
// are kept; every other row gets the default entry, "ぴよたろう" with 0, so a missing file
// gives the default ranking. Then the reading starts again.
void QuizGame::createRanking() {
    FileTable& files = services_.files;
    RankingTable& ranking = state_.ranking;
    line(171);
    files.closeAll();
    for (int k = rankRowsRead_ + 1; k <= RankingRows; ++k) {
        step();
        ranking.names.at(k) = texts::defaultRankName;
        step();
        ranking.scores.at(k) = 0;
    }
    step();
    removeLeftover(texts::rankTemporary);
    step();
    files.open(texts::rankTemporary, FileMode::Append, ShareMode::DenyWrite, rankChannel);
    writeRanking(172, 176);
    line(177);
    run_.resume();
}

// Rows p to 9 move down one place, the old row 10 dropping out. A score that does not
// place (p = 11) only moves row 10 to the scratch row.
void QuizGame::makeRoom(int place) {
    RankingTable& ranking = state_.ranking;
    const auto moveDown = [&](int k) {
        line(195);
        ranking.names.at(k + 1) = ranking.names.at(k);
        line(196);
        ranking.scores.at(k + 1) = ranking.scores.at(k);
        line(197);
    };
    line(194);
    if (place == ScratchRankRow) {
        moveDown(RankingRows);
        return;
    }
    for (int k = RankingRows - 1; k >= place; --k)
        moveDown(k);
}

// [178]-[207] The final score's place: above every row that is not higher, so an equal
// score goes above the old one. A place in the top ten asks for the name. RANK.DAT is
// rewritten after every game, also when the score does not place.
void QuizGame::enterRanking() {
    FileTable& files = services_.files;
    RankingTable& ranking = state_.ranking;
    const float finalScore = state_.board.finalScore;
    readRanking({179, 180, 181, 0, 182, 183});
    line(184);
    int r = RankingRows;
    for (;;) {
        line(185);
        if (ranking.scores.at(r) > finalScore) break;
        line(186);
        --r;
        line(187);
        if (r <= 0) break;
    }
    line(188);
    const int place = r + 1;
    line(190);
    console_.clear();
    line(191);
    if (place == ScratchRankRow) print({item(texts::notRanked)});
    line(192);
    if (place < ScratchRankRow) {
        print({item(texts::yourPlace), item(static_cast<float>(place)), item(texts::placeSuffix)});
    }
    line(193);
    if (place < ScratchRankRow) {
        step();
        print({});
        step();
        state_.playerName = console_.inputLine(texts::namePrompt, PromptForm::TextAndQuestion);
    }
    makeRoom(place);
    line(198);
    ranking.names.at(place) = state_.playerName;
    step();
    ranking.scores.at(place) = finalScore;
    line(199);
    files.closeAll();
    line(200);
    removeLeftover(texts::rankTemporary);
    line(201);
    files.open(texts::rankTemporary, FileMode::Append, ShareMode::DenyWrite, rankChannel);
    writeRanking(202, 206);
    line(207);
}

// [208]-[220] Rows 1 to 9 as the file now holds them (row 10 is kept but not shown), then
// a new key.
void QuizGame::showRanking() {
    RankingTable& ranking = state_.ranking;
    readRanking({209, 210, 211, 0, 212, 213});
    line(214);
    console_.clear();
    step();
    print({item(texts::rankingHeading)});
    step();
    print({});
    line(215);
    for (int k = 1; k <= rowsShown; ++k) {
        line(216);
        print({item(static_cast<float>(k)), item(texts::rankDot), item(ranking.names.at(k)),
               item(texts::rankGap), item(ranking.scores.at(k))});
        line(217);
    }
    drainKeys(218);
    waitForKey(219);
    line(220);
}

}  // namespace pekemaru

#include <algorithm>
#include <utility>

#include "base/run_error.h"
#include "files/file_table.h"
#include "files/number_parse.h"
#include "files/number_rules.h"
#include "game/quiz_routine.h"
#include "game/ranking_rows.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
constexpr int rankChannel = 1;
constexpr int rowsShown = 9;
}  // namespace

// Rows 1 to 10 from RANK.DAT: a name line and a score line each.
void QuizGame::readRanking(const RankingReadLines& lines) {
    FileTable& files = services_.files;
    RankingTable& ranking = state_.ranking;
    rankOpened_ = false;
    rankSeen_ = {};
    line(lines.open);
    files.open(texts::rankFile, FileMode::Input, ShareMode::DenyNone, rankChannel);
    const FileChannel& opened = files.channel(rankChannel);
    rankOpened_ = true;
    rankSeen_ = {true, opened.device, opened.inode};
    rankBytes_ = opened.size;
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
        step();  // the loop's end
    }
    line(lines.close);
    files.closeAll();
    rowsRead_ = rankRows();
}

void QuizGame::readRankingOrRecover(const RankingReadLines& lines,
                                    const std::vector<RankRow>& known, std::string& copy) {
    FileTable& files = services_.files;
    try {
        readRanking(lines);
        return;
    } catch (const RunError& error) {
        files.closeAll();
        const bool recoverable = rankOpened_ ? error.number != errc::deviceFailure
                                             : error.number == errc::fileNotFound ||
                                                   (error.number == errc::accessDenied &&
                                                    standsForNoFile(texts::rankFile));
        if (!recoverable) throw;
    }
    std::string kept;
    std::vector<RankRow> found = keepDamagedRanking(kept);
    if (kept.empty()) kept = moveFolderAside(texts::rankFile, texts::rankStem);
    if (!kept.empty()) copy = kept;
    setRankRows(mergeRankRows(known, found, RankingRows));
}

// Rows 1 to 10 to the temporary file open on the ranking's channel, which then takes the
// place of RANK.DAT in one step: whenever the program ends, RANK.DAT is the old ranking
// or the new one, never a part of either.
void QuizGame::writeRanking(const std::string& temporary, std::uint16_t loop, std::uint16_t close) {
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
    files.replaceFile(temporary, texts::rankFile);
}

void QuizGame::rewriteRanking(const FolderLock& lock, const std::string& damagedCopy,
                              std::uint16_t remove, std::uint16_t open, std::uint16_t loop,
                              std::uint16_t close) {
    FileTable& files = services_.files;
    try {
        line(remove);
        removeTemporaryLeftovers(texts::rankStem, lock.exclusive());
        line(open);
        PendingTemporary temporary(files, createTemporaryFile(files, texts::rankStem, rankChannel));
        writeRanking(temporary.name(), loop, close);
        temporary.placed();
    } catch (const RunError&) {
        tellRepair(damagedCopy, false);
        throw;
    }
    tellRepair(damagedCopy, true);
}

// The rows 1 to 10 of the ranking in memory.
std::vector<RankRow> QuizGame::rankRows() const {
    std::vector<RankRow> rows;
    for (int k = 1; k <= RankingRows; ++k)
        rows.push_back({state_.ranking.names.at(k), state_.ranking.scores.at(k)});
    return rows;
}

// Rows 1 to 10 from `rows`, the default entry where they run out.
void QuizGame::setRankRows(const std::vector<RankRow>& rows) {
    RankingTable& ranking = state_.ranking;
    for (int k = 1; k <= RankingRows; ++k) {
        step();
        const bool given = static_cast<std::size_t>(k) <= rows.size();
        ranking.names.at(k) = given ? rows[static_cast<std::size_t>(k - 1)].name
                                    : std::string(texts::defaultRankName);
        step();
        ranking.scores.at(k) = given ? rows[static_cast<std::size_t>(k - 1)].score : 0;
    }
}

// Keeps the bytes of a damaged RANK.DAT (once, however often the repair is tried) and
// gives the rows of it that read whole; nothing for a file that is missing or empty.
std::vector<RankRow> QuizGame::keepDamagedRanking(std::string& copy) {
    copy.clear();
    if (!rankOpened_ || rankBytes_ == 0) return {};
    copy = keepDamagedCopy(texts::rankFile, texts::rankStem);
    return readWholeRankRows(services_.files, texts::rankFile, rankChannel, RankingRows);
}

// Where the repaired ranking is written the note says so; where its writing failed, that
// the bytes are kept all the same.
void QuizGame::tellRepair(const std::string& copy, bool written) {
    if (copy.empty()) return;
    services_.notes.add(
        {written ? "%1$s could not be read whole and was repaired; its bytes are kept in %2$s"
                 : "%1$s could not be read whole and the repair could not be written; its bytes "
                   "are kept in %2$s",
         {},
         {std::string(texts::rankFile), copy}});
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

// [170]-[177] RANK.DAT could not be read. The channels are closed first, since the damaged
// file may still be open. A file that is there but cannot be opened or read is never
// replaced: the open here fails as the reading's did, and the report says why. A missing
// file gets the default ranking, "ぴよたろう" with 0 ten times. A damaged one keeps every
// row that reads whole, the other rows get the default entry, and its bytes are kept
// beside it first. Then the reading starts again.
void QuizGame::createRanking() {
    FileTable& files = services_.files;
    const ErrorNumber failure = run_.trap().errorNumber();
    line(171);
    files.closeAll();
    if (rankOpened_ ? failure == errc::deviceFailure : failure != errc::fileNotFound) {
        raise(failure);
    }
    FolderLock lock;
    takeFolderLock(lock);
    // Another game may have written RANK.DAT since it was read: then that file is read.
    if (identifyFile(texts::rankFile) == rankSeen_) {
        std::string copy;
        setRankRows(keepDamagedRanking(copy));
        step();
        rewriteRanking(lock, copy, 171, 171, 172, 176);
    }
    lock.release();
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
    // A file damaged or removed since the title loses nothing: the rows read there still
    // count, with those of the damaged file that read whole.
    std::string copy;
    readRankingOrRecover({179, 180, 181, 0, 182, 183}, rowsRead_, copy);
    const std::vector<RankRow> firstRows = rankRows();
    int place = findPlace(finalScore);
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
        report(platform::GameScreen::NamePrompt);
        state_.playerName = console_.inputLine(texts::namePrompt, PromptForm::TextAndQuestion);
    }
    // Players of one folder share RANK.DAT: from here to its rewrite no other game changes
    // it, and the ranking is read and placed in again, since another game may have ended
    // while the name was typed. A file damaged or removed meanwhile loses nothing: the rows
    // read before the name still count, with those of the damaged file that read whole.
    FolderLock lock;
    takeFolderLock(lock);
    readRankingOrRecover({179, 180, 181, 0, 182, 183}, firstRows, copy);
    const int toldPlace = place;
    place = findPlace(finalScore);
    makeRoom(place);
    line(198);
    ranking.names.at(place) = state_.playerName;
    step();
    ranking.scores.at(place) = finalScore;
    line(199);
    files.closeAll();
    rewriteRanking(lock, copy, 200, 201, 202, 206);
    if (!lock.exclusive() && place < ScratchRankRow) keepEntryUnlocked(lock, finalScore);
    lock.release();
    // A player told a place whose score other games' rows outranked meanwhile is told on
    // the ranking screen that it is out of the ranking after all.
    outranked_ = toldPlace < ScratchRankRow && place == ScratchRankRow;
    line(207);
}

// Without the lock another game may have read RANK.DAT before this rewrite and replace it
// after, with rows that lack this entry: RANK.DAT is read again once no other game is
// rewriting it, and a missing entry that still places is placed and written again, as
// often as that happens (within a bound).
void QuizGame::keepEntryUnlocked(const FolderLock& lock, float finalScore) {
    constexpr int rounds = 10;
    RankingTable& ranking = state_.ranking;
    const RankRow entry{state_.playerName, finalScore};
    for (int round = 0; round < rounds; ++round) {
        awaitOtherRewrites(texts::rankStem);
        std::string copy;
        readRankingOrRecover({179, 180, 181, 0, 182, 183}, rankRows(), copy);
        const std::vector<RankRow> rows = rankRows();
        if (std::find(rows.begin(), rows.end(), entry) != rows.end()) return;
        const int place = findPlace(finalScore);
        if (place == ScratchRankRow) return;  // outranked by entries written meanwhile
        makeRoom(place);
        line(198);
        ranking.names.at(place) = entry.name;
        step();
        ranking.scores.at(place) = entry.score;
        line(199);
        services_.files.closeAll();
        rewriteRanking(lock, copy, 200, 201, 202, 206);
    }
}

int QuizGame::findPlace(float finalScore) {
    RankingTable& ranking = state_.ranking;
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
    return r + 1;
}

// [208]-[220] Rows 1 to 9 as the file now holds them (row 10 is kept but not shown), then
// a new key.
void QuizGame::showRanking() {
    RankingTable& ranking = state_.ranking;
    readRanking({209, 210, 211, 0, 212, 213});
    line(214);
    console_.clear();
    step();
    report(platform::GameScreen::Ranking);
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
    if (std::exchange(outranked_, false)) {
        print({});
        print({item(texts::notRanked)});
    }
    drainKeys(218);
    waitForKey(219);
    line(220);
}

}  // namespace pekemaru

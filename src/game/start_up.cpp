#include "files/file_group_commit.h"
#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

// [3]-[8] The tables with their fixed sizes, and the media device for the sound effects.
void QuizGame::startUp() {
    QuestionSet& set = state_.questions;
    RankingTable& ranking = state_.ranking;

    line(3);
    set.questionText.create(QuestionSet::questionRows);
    line(4);
    for (std::size_t i = 0; i < set.choiceText.size(); ++i) {
        if (i > 0) step();
        set.choiceText[i].create(QuestionSet::choiceRows);
    }
    line(5);
    set.answerText.create(QuestionSet::choiceRows);
    line(6);
    ranking.names.create(RankingTable::storeRows);
    line(7);
    MediaDevice::create(&state_.mediaDevice);
    line(8);
    ranking.scores.create(RankingTable::storeRows);
    // What programs that ended during a rewrite left behind goes now, and an interrupted
    // import of sets is finished; a live program's rewrite holds the lock, and where the
    // folder cannot be locked its files are told by the process their names record, so
    // none of them is touched.
    FolderLock lock;
    takeFolderLock(lock);
    removeTemporaryLeftovers(texts::rankStem, lock.exclusive());
    removeTemporaryLeftovers(texts::setNameStem, lock.exclusive());
    finishInterruptedCommits(".", lock.exclusive());
}

}  // namespace pekemaru

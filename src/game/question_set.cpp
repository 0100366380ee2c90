#include "base/text.h"
#include "files/file_group_commit.h"
#include "files/file_table.h"
#include "files/folder_lock.h"
#include "files/name_resolution.h"
#include "game/question_loading.h"
#include "game/quiz_routine.h"
#include "game/texts.h"
#include "runtime/run_notes.h"
#include "sound/system_beep.h"

namespace pekemaru {

namespace {
constexpr int setNameChannel = 1;
}  // namespace

// [127]-[140] FILENAME.DAT names the set; the eight file names follow from it. No trap of
// its own: a missing FILENAME.DAT ends the program with the error report.
void QuizGame::readSetName() {
    FileTable& files = services_.files;
    QuestionSet& set = state_.questions;
    line(128);
    files.closeAll();
    line(129);
    files.open(texts::setNameFile, FileMode::Input, ShareMode::DenyNone, setNameChannel);
    line(130);
    files.readLine(setNameChannel, set.setName);
    line(131);
    set.questionFile = join(set.setName, texts::questionExtension);
    constexpr std::string_view choiceExtensions[] = {
        texts::choiceExtension1, texts::choiceExtension2, texts::choiceExtension3,
        texts::choiceExtension4, texts::choiceExtension5};
    for (int i = 0; i < ChoicesPerQuestion; ++i) {
        line(static_cast<std::uint16_t>(132 + i));
        set.choiceFiles[i] = join(set.setName, choiceExtensions[i]);
    }
    line(137);
    set.answerFile = join(set.setName, texts::answerExtension);
    line(138);
    set.countFile = join(set.setName, texts::countExtension);
    line(139);
    files.closeAll();
    line(140);
}

// [118]-[126] The player names the next set. The name is not checked: the next game finds
// out whether its files exist. FILENAME.DAT is written beside the old one and then put in
// its place, so that it is at every moment the old name or the new one.
Phase QuizGame::enterSetName() {
    FileTable& files = services_.files;
    QuestionSet& set = state_.questions;
    do {
        line(119);
        console_.clear();
        step();
        call([this] { listSets(); });
        line(120);
        print({item(state_.entryMessage)});
        step();
        report(platform::GameScreen::SetEntry);
        set.setName = console_.inputLine(texts::setNamePrompt, PromptForm::TextOnly);
        line(121);
    } while (set.setName.empty());
    // In a classroom the set is the room's, chosen by the teacher: the name typed here
    // changes nothing, and the next game plays the room's set again.
    if (services_.platform.setIsTheRooms()) {
        line(126);
        return Phase::Opening;
    }
    line(122);
    FolderLock lock;
    takeFolderLock(lock);
    removeTemporaryLeftovers(texts::setNameStem, lock.exclusive());
    line(123);
    PendingTemporary temporary(files,
                               createTemporaryFile(files, texts::setNameStem, setNameChannel));
    line(124);
    files.beginPrint(setNameChannel);
    files.printText(set.setName, ItemSeparator::EndLine);
    line(125);
    files.closeAll();
    step();
    files.replaceFile(temporary.name(), texts::setNameFile);
    temporary.placed();
    lock.release();
    line(126);
    return Phase::Opening;
}

// [95]-[117] The call at [22]: true when the set has loaded (the call has returned);
// false when reading it failed and loadFailed has run, leaving the call open.
bool QuizGame::loadQuestionSet() {
    line(96);
    run_.trap().arm(HandlerEntry::LoadFailed);
    if (run_.guard([this] { readQuestionFiles(); }) == HandlerEntry::None) {
        run_.returnFromSubroutine();
        return true;
    }
    loadFailed();
    return false;
}

// [97]-[117] The loading message, then the eight files read row by row until the question
// file ends (question_loading.cpp).
void QuizGame::readQuestionFiles() {
    line(97);
    print({item(texts::loading)});
    // An import of the set that was interrupted is finished first, and none is made while
    // the set is read: the game reads the old set or the new one, never a mix.
    const std::string folder = directoryOf(state_.questions.questionFile);
    FolderLock lock(folder);
    takeFolderLock(lock);
    finishInterruptedCommits(folder, lock.exclusive());
    readQuestionSetFiles(services_.files, state_.questions,
                         {[this](std::uint16_t n) { line(n); }, [this] { step(); }});
}

// [141]-[145] Any error while the set loads: a beep, the message for the set-name screen,
// and set-name entry again. The rows read before the error stay in the tables.
void QuizGame::loadFailed() {
    // For the shell, once the program has ended: which set, and the file at fault.
    services_.notes.add(errorNote("the question set \"%1$s\" could not be loaded", services_.files,
                                  run_.trap().errorNumber(), run_.trap().errorLine(), {},
                                  {state_.questions.setName}));
    line(142);
    systemBeep(services_.platform);
    line(143);
    state_.entryMessage = texts::fileNotFound;
    line(144);
    services_.files.closeAll();
    line(145);
    run_.resume();
}

}  // namespace pekemaru

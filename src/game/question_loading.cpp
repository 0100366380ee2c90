/*
 * Turns a set name into eight file names and fills the question tables from those files in step.
 * setFileNames fixes the order, nameSetFiles relies on its indexes to fill a QuestionSet, and
 * readQuestionSetFiles opens the names stored there, so they must be set before a load. Progress
 * goes out through the two LoadStatements hooks; both are called, so neither may be empty.
 */
#include "game/question_loading.h"

#include "files/file_table.h"
#include "files/number_parse.h"
#include "files/number_rules.h"
#include "game/texts.h"

namespace pekemaru {

namespace {
constexpr int questionChannel = 1;
constexpr int firstChoiceChannel = 2;
constexpr int answerChannel = 7;
constexpr int countChannel = 8;
}  // namespace

std::array<std::string, SetFileCount> setFileNames(std::string_view setName) {
    std::array<std::string, SetFileCount> names;
    constexpr std::string_view extensions[SetFileCount] = {
        texts::questionExtension, texts::choiceExtension1, texts::choiceExtension2,
        texts::choiceExtension3,  texts::choiceExtension4, texts::choiceExtension5,
        texts::answerExtension,   texts::countExtension};
    for (int i = 0; i < SetFileCount; ++i)
        names[i] = std::string(setName) + std::string(extensions[i]);
    return names;
}

void nameSetFiles(QuestionSet& set, std::string_view setName) {
    const auto names = setFileNames(setName);
    set.setName = std::string(setName);
    set.questionFile = names[0];
    // names[0] is the question file, so choice i sits at 1 + i: indexes 1 to 5, with 6 and 7 left
    // for answer and count.
    for (int i = 0; i < ChoicesPerQuestion; ++i)
        set.choiceFiles[i] = names[1 + i];
    set.answerFile = names[6];
    set.countFile = names[7];
}

// Only the question file's end is tested: a shorter choice or answer file fails the load
// by reading past its end, and a 101st question fails it on the table's bound.
void readQuestionSetFiles(FileTable& files, QuestionSet& set, const LoadStatements& statements) {
    const auto& line = statements.line;
    line(98);
    set.loadedCount = 0;
    line(99);
    files.open(set.questionFile, FileMode::Input, ShareMode::DenyNone, questionChannel);
    for (int i = 0; i < ChoicesPerQuestion; ++i) {
        line(static_cast<std::uint16_t>(100 + i));
        files.open(set.choiceFiles[i], FileMode::Input, ShareMode::DenyNone,
                   firstChoiceChannel + i);
    }
    line(105);
    files.open(set.answerFile, FileMode::Input, ShareMode::DenyNone, answerChannel);
    line(106);
    files.open(set.countFile, FileMode::Input, ShareMode::DenyNone, countChannel);
    line(107);
    set.questionCount = storeSingle(parseNumber(files.readLine(countChannel)).value);
    for (;;) {
        line(108);
        // Tested before the count is raised, so an empty question file ends the load with
        // loadedCount 0 and no row touched.
        if (files.atEnd(questionChannel) != truthFalse) {
            statements.step();
            files.closeAll();
            statements.step();  // the return
            return;
        }
        line(109);
        // Raised before the row is read: if the third row fails partway, loadedCount is already 3.
        set.loadedCount = storeSingle(set.loadedCount + 1);
        const std::int32_t row = toInteger(set.loadedCount, NumberKind::Int32);
        line(110);
        files.readLine(questionChannel, set.questionText.at(row));
        // Line n of each file belongs to row n, so every pass takes one line from each.
        for (int i = 0; i < ChoicesPerQuestion; ++i) {
            line(static_cast<std::uint16_t>(111 + i));
            files.readLine(firstChoiceChannel + i, set.choiceText[i].at(row));
        }
        line(116);
        files.readLine(answerChannel, set.answerText.at(row));
        line(117);
    }
}

}  // namespace pekemaru

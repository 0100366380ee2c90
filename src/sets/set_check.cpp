/*
 * Checks a set of eight files by running the game's own loader on it and then working out, as
 * findings, what would fail or play badly. The files are first examined one at a time for open
 * errors and line counts. The loader's rows are then copied into the LoadedSet, and the checks of
 * the count, the texts and the answers read them there, so load has to run before these. Problems
 * carry file indexes and line numbers until placeInFiles sorts them and fills in the names.
 */
#include "sets/set_check.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>

#include "base/run_error.h"
#include "files/file_table.h"
#include "files/name_resolution.h"
#include "files/number_parse.h"
#include "files/number_rules.h"
#include "platform/codepage/cp932.h"
#include "runtime/call_stack.h"
#include "runtime/error_trap.h"
#include "sets/text_rules.h"

namespace pekemaru::sets {

namespace {

constexpr int scratchChannel = 1;
// The lines the loader's statements stand on: reading the count, reading the question
// of a row (the choices and the answer follow on the next six lines).
constexpr std::uint16_t countReadLine = 107;
constexpr std::uint16_t questionReadLine = 110;
constexpr std::uint16_t answerReadLine = 116;
// Files longer than this are not counted to their end.
constexpr int countingLimit = 100000;

// Names stay in code page 932 in LoadedSet, as the game opens them; this turns them into UTF-8 for
// telling.
std::string displayName(const std::string& cp932) {
    return platform::cp932ToUtf8(cp932);
}

// How the file looks when the game's reader goes through it.
struct FileFacts {
    // Empty when the file could be opened.
    std::optional<ErrorNumber> openError;
    int lines = 0;                 // lines the reader gives before the end (question file: the
                                   // lines before its end test holds)
    bool tooLong = false;          // a line beyond the longest text
    bool skippedLastByte = false;  // question file: one byte after the last line, not read
    // Set together with skippedLastByte; without that flag it means nothing.
    unsigned char lastByte = 0;
};

// Opens the file on the scratch channel and reads it through, counting lines without keeping their
// text. Each way out closes the table's files, so the next file can use the same channel. If
// opening fails, the other facts stay at their defaults.
FileFacts examine(FileTable& files, const std::string& name, bool questionFile) {
    FileFacts facts;
    try {
        files.open(name, FileMode::Input, ShareMode::DenyNone, scratchChannel);
    } catch (const RunError& error) {
        facts.openError = error.number;
        files.closeAll();
        return facts;
    }
    try {
        FileChannel& channel = files.channel(scratchChannel);
        std::string line;
        while (facts.lines < countingLimit) {
            // The question file is counted with the end test atEnd, which can hold while a byte is
            // still unread; the other files go on until the position reaches the size.
            if (questionFile ? files.atEnd(scratchChannel) != truthFalse
                             : channel.position >= channel.size) {
                break;
            }
            files.readLine(scratchChannel, line);
            ++facts.lines;
        }
        // One byte left over means the end test held before it was read. A lone 0x1A, CR or LF is
        // not text an author would miss, so it is not recorded; a last line of just "x" is.
        if (questionFile && channel.size - channel.position == 1) {
            std::ifstream raw(channel.path, std::ios::binary);
            raw.seekg(channel.position);
            const int byte = raw.get();
            if (byte != 0x1A && byte != '\r' && byte != '\n' && byte != EOF) {
                facts.skippedLastByte = true;
                facts.lastByte = static_cast<unsigned char>(byte);
            }
        }
    } catch (const RunError& error) {
        // The count stops at the lines read before the failure, so the line at fault is
        // facts.lines + 1, which is where reportFile places it.
        facts.tooLong = error.number == errc::textTooLong;
    }
    files.closeAll();
    return facts;
}

// The game's loader on the set, statement lines recorded so that a failure can be placed.
struct LoadOutcome {
    std::optional<ErrorNumber> error;
    std::uint16_t line = 0;
};

// The first callback overwrites the line at each statement, so after an error it holds the
// statement that failed. The set is filled in place, and load still uses what it holds after an
// error.
LoadOutcome runLoader(QuestionSet& set) {
    FileTable files;
    LoadOutcome outcome;
    try {
        readQuestionSetFiles(files, set, {[&](std::uint16_t n) { outcome.line = n; }, [] {}});
    } catch (const RunError& error) {
        outcome.error = error.number;
    }
    files.closeAll();
    return outcome;
}

// Drops spaces and tabs wherever they stand, not just at the ends: " 3 " gives "3", but "1 2"
// gives "12".
std::string withoutSpaces(std::string_view text) {
    std::string kept;
    for (const char byte : text) {
        if (byte != ' ' && byte != '\t') kept += byte;
    }
    return kept;
}

// Runs the checks for one set and fills the caller's CheckResult as it goes. It holds the name as
// a view and the result by reference, so both must outlive it. Call run once per object: a second
// run would append the rows and findings again.
class SetChecker {
  public:
    SetChecker(std::string_view name, CheckResult& result)
        : name_(name), result_(result), set_(result.set) {
        set_.files = setFileNames(name);
    }

    // checkName goes first because it may set nameRefused_, which is consulted when the open
    // errors are reported.
    void run() {
        checkName();
        for (int i = 0; i < SetFileCount; ++i)
            facts_[i] = examine(files_, set_.files[i], i == questionFileIndex);
        // A name that no file can have fails all eight alike: said once, for the set.
        bool allAlike = true;
        // Eight files that all opened are alike too, with no error in each, so the next test also
        // asks whether there is an error.
        for (int i = 1; i < SetFileCount; ++i)
            allAlike = allAlike && facts_[i].openError == facts_[0].openError;
        if (allAlike && facts_[0].openError) {
            // File 0 stands for all eight here, and -1 places the problem on the set. A wildcard
            // name has already been told, so nothing is added for it.
            if (!nameRefused_) reportFile(0, -1);
        } else {
            for (int i = 0; i < SetFileCount; ++i)
                reportFile(i, i);
        }
        // The lines counted by examine, not the rows loaded: the two differ when loading stops
        // early or the file has more lines than the tables have rows.
        set_.questions = facts_[questionFileIndex].lines;
        load();
        if (!facts_[questionFileIndex].openError) compareLengths();
        if (!facts_[countFileIndex].openError) checkCount();
        // Indexes 0 to 5, the question and the five choices; the answers have rules of their own.
        for (int i = 0; i < answerFileIndex; ++i)
            checkTexts(i);
        checkAnswers();
        // The last resort: the loader failed, but no check found an error to explain it. It has to
        // stay after the other checks, or it would repeat what they tell in clearer words.
        if (!set_.loads && result_.findings.errors() == 0) {
            add(Severity::Error, "load-failed", -1, 0,
                Message{N_("the game cannot load this set (run-time error %d)"),
                        {static_cast<int>(loadError_)}});
        }
    }

  private:
    void add(Severity severity, const char* code, int file, int line, Message message) {
        result_.findings.add(severity, code, file, line, std::move(message));
    }

    // Looks at the name alone and does not stop the run, so the files are examined even after an
    // error here. A comma or colon concerns typing at the prompt and leaves nameRefused_ unset;
    // open errors are then still reported.
    void checkName() {
        if (name_.find_first_of(",:") != std::string_view::npos) {
            add(Severity::Error, "name-untypable", -1, 0,
                Message{N_("the name holds a comma or a colon, which cannot be typed at the game's "
                           "set-name prompt: rename the eight files"),
                        {}});
        }
        if (name_.find_first_of("*?") != std::string_view::npos) {
            add(Severity::Error, "name-wildcard", -1, 0,
                Message{
                    N_("the name holds * or ?, which the game takes as wildcards: it opens no file "
                       "of such a name; rename the set"),
                    {}});
            nameRefused_ = true;
        }
        const std::string_view last = lastComponentOf(name_);
        // The size test protects the subtraction, which would wrap round for a name shorter than
        // two bytes. Case is ignored, so ".q" is caught as well.
        if (last.size() >= 2 && equalIgnoringCase(last.substr(last.size() - 2), ".Q")) {
            add(Severity::Warning, "name-with-extension", -1, 0,
                Message{N_("the name ends in .Q: the game adds the extensions itself, so type the "
                           "name without it"),
                        {}});
        }
    }

    // The problems of file i, placed at `file` (-1: the whole set).
    void reportFile(int i, int file) {
        const FileFacts& facts = facts_[i];
        if (facts.tooLong) {
            add(Severity::Error, "line-too-long", file, facts.lines + 1,
                Message{N_("the line is longer than 32767 bytes, the longest text the game reads"),
                        {}});
        }
        // A file has an open error or a line too long, not both, since examine returns before
        // reading when opening fails.
        if (!facts.openError) return;
        switch (*facts.openError) {
            case errc::fileNotFound:
                add(Severity::Error, "missing-file", file, 0,
                    Message{N_("the file is missing: a set is eight files, NAME.Q, NAME.S1 to "
                               "NAME.S5, NAME.A and NAME.NO"),
                            {}});
                break;
            case errc::accessDenied:
                add(Severity::Error, "unreadable-file", file, 0,
                    Message{N_("the file cannot be read: give yourself permission to read it"),
                            {}});
                break;
            case errc::badFileName:
                add(Severity::Error, "bad-file-name", file, 0,
                    Message{
                        N_("the game cannot open a file of this name (several files differ only "
                           "in case, or the folder does not exist)"),
                        {}});
                break;
            default:
                add(Severity::Error, "unopenable-file", file, 0,
                    Message{N_("the game cannot open the file (run-time error %d)"),
                            {static_cast<int>(*facts.openError)}});
                break;
        }
    }

    // Runs the loader on tables sized by the QuestionSet constants and copies the outcome into
    // set_. The trap is built on calls and the set on the trap, so this order of declaration keeps
    // each alive as long as its user.
    void load() {
        CallStack calls;
        ErrorTrap trap(calls);
        QuestionSet set(trap);
        set.questionText.create(QuestionSet::questionRows);
        for (auto& choices : set.choiceText)
            choices.create(QuestionSet::choiceRows);
        set.answerText.create(QuestionSet::choiceRows);
        nameSetFiles(set, name_);

        const LoadOutcome outcome = runLoader(set);
        set_.loads = !outcome.error;
        set_.questionCount = set.questionCount;
        int rows = toInteger(set.loadedCount, NumberKind::Int32);
        // A failure while a row was read leaves that row incomplete.
        if (outcome.error && outcome.line >= questionReadLine && outcome.line <= answerReadLine) {
            --rows;
        }
        // Table rows count from 1, while set_.rows starts at 0, hence the r + 1 for line numbers
        // in the checks. The upper bound keeps the access within questionRows even if loadedCount
        // goes beyond it.
        for (int row = 1; row <= rows && row < QuestionSet::questionRows + 1; ++row) {
            SetRow texts;
            texts[0] = set.questionText.at(row);
            for (int i = 0; i < ChoicesPerQuestion; ++i)
                texts[1 + i] = set.choiceText[i].at(row);
            texts[answerFileIndex] = set.answerText.at(row);
            set_.rows.push_back(std::move(texts));
        }
        if (outcome.error) loadError_ = *outcome.error;
        // An overflow on the count's own statement is blamed on the count file. checkCount relies
        // on this and returns without a word for such a number.
        if (outcome.error == errc::overflow && outcome.line == countReadLine) {
            add(Severity::Error, "count-overflow", countFileIndex, 1,
                Message{N_("the number of questions to ask is too large for the game: write the "
                           "number of questions"),
                        {}});
        }
    }

    // Compares the line counts from examine and not the loaded rows, because the rows end where
    // the loader failed and would not show how long each file is.
    void compareLengths() {
        const int questions = facts_[questionFileIndex].lines;
        if (questions > QuestionSet::questionRows) {
            add(Severity::Error, "too-many-questions", questionFileIndex,
                QuestionSet::questionRows + 1,
                Message{N_("the file holds %d questions; a set holds at most 100: make two sets "
                           "of it"),
                        {questions}});
        }
        if (facts_[questionFileIndex].skippedLastByte) {
            add(Severity::Warning, "last-line-skipped", questionFileIndex, questions + 1,
                Message{N_("the last line (\"%s\") has no line end and is one byte long: the "
                           "game never reads it; end the file with a line break"),
                        {shown(std::string(1, static_cast<char>(facts_[0].lastByte)))}});
        }
        // A question file of 120 lines asks for 100 lines in the others, as no more rows than that
        // can be held.
        const int needed = std::min(questions, QuestionSet::questionRows);
        for (int i = 1; i <= answerFileIndex; ++i) {
            const FileFacts& facts = facts_[i];
            // The count of such a file is missing or cut short, and reportFile has already told
            // why.
            if (facts.openError || facts.tooLong) continue;
            if (facts.lines < needed) {
                add(Severity::Error, "short-file", i, facts.lines + 1,
                    Message{N_("the file ends after %1$d lines, but the question file has %2$d "
                               "questions: every question needs its line here"),
                            {facts.lines, questions}});
            } else if (facts.lines > questions && questions <= QuestionSet::questionRows) {
                add(Severity::Warning, "long-file", i, questions + 1,
                    Message{N_("the file has %1$d lines, the question file %2$d: the lines "
                               "after line %2$d are never read"),
                            {facts.lines, questions}});
            }
        }
    }

    // Reads the first line of the count file again, because the loaded set keeps the number but
    // not the text it came from. The tests run from the gravest to the mildest and stop at the
    // first that applies, so at most one problem comes from here.
    void checkCount() {
        // A table of its own, so the early returns leave nothing open on the scratch channel of
        // files_.
        FileTable files;
        std::string text;
        try {
            files.open(set_.files[countFileIndex], FileMode::Input, ShareMode::DenyNone,
                       scratchChannel);
            FileChannel& channel = files.channel(scratchChannel);
            if (channel.position >= channel.size) {
                add(Severity::Error, "count-empty", countFileIndex, 1,
                    Message{
                        N_("the file is empty: write the number of questions to ask, such as 30"),
                        {}});
                return;
            }
            files.readLine(scratchChannel, text);
        } catch (const RunError&) {
            return;  // reported with the file
        }
        std::optional<double> value;
        try {
            value = parseNumber(text).value;
        } catch (const RunError&) {
            return;  // the loader's overflow, reported by load()
        }
        // 1E39, for example, fits a double but not the float that holds the count.
        if (std::abs(*value) > std::numeric_limits<float>::max()) return;  // the same
        const std::size_t start = text.find_first_not_of(' ');
        // A line of nothing but spaces has no start and is treated as no number, so start is a
        // valid position once this test is passed.
        const bool startsAsNumber =
            start != std::string::npos &&
            std::string_view("0123456789+-.&").find(text[start]) != std::string_view::npos;
        const int rows = static_cast<int>(set_.rows.size());
        if (!startsAsNumber) {
            add(Severity::Error, "count-not-number", countFileIndex, 1,
                Message{N_("\"%s\" is not a number, so the game asks question 1 every time: "
                           "write the number of questions to ask"),
                        {shown(text)}});
            return;
        }
        if (*value <= 0) {
            add(Severity::Error, "count-not-positive", countFileIndex, 1,
                Message{
                    N_("the number of questions to ask is 0 or less: the game asks empty "
                       "questions or stops with an error; write a number from 1 to the number of "
                       "questions"),
                    {}});
            return;
        }
        // The draw gives rows 1 to the count rounded up.
        const double highestRow = std::ceil(static_cast<double>(set_.questionCount));
        // After a failed load the rows may stop short, and the comparison would blame a correct
        // count; hence the test of loads, here and below.
        if (set_.loads && highestRow > rows) {
            add(Severity::Error, "count-too-large", countFileIndex, 1,
                Message{N_("the game is told to ask from %1$s questions, but the set holds %2$d: "
                           "it would show empty questions; write %2$d or less"),
                        {shown(text.substr(start)), rows}});
            return;
        }
        // Spaces around the number are allowed, so "30 " passes as whole, while "+30" and "30.0"
        // get the warning. The search cannot fail, since start has found a character that is not a
        // space.
        const std::size_t end = text.find_last_not_of(' ');
        const std::string_view number = std::string_view(text).substr(start, end - start + 1);
        if (number.find_first_not_of("0123456789") != std::string_view::npos) {
            add(Severity::Warning, "count-not-whole", countFileIndex, 1,
                Message{N_("\"%s\" is not a whole number: the game reads the number at the "
                           "start of the line; write digits only"),
                        {shown(text)}});
        } else if (set_.loads && highestRow < rows) {
            // Reached for plain digits alone: with 20 in the file and 30 rows loaded, the last 10
            // would not come up.
            add(Severity::Warning, "count-below-rows", countFileIndex, 1,
                Message{N_("only the first %1$d of the %2$d questions are ever asked: write "
                           "%2$d to ask them all"),
                        {static_cast<int>(highestRow), rows}});
        }
    }

    // Goes through the rows twice: first to settle the encoding, which takes the whole file, then
    // to check each text. Texts come from the loaded rows, so lines that were not loaded are not
    // checked here.
    void checkTexts(int file) {
        const bool question = file == questionFileIndex;
        const int column = question ? questionColumn : choiceColumn;
        const int room = screenColumns - column;
        // A file saved in UTF-8 is reported once, at its first line beyond ASCII.
        bool utf8 = true;
        int firstNonAscii = 0;
        for (std::size_t r = 0; r < set_.rows.size(); ++r) {
            const std::string& text = set_.rows[r][static_cast<std::size_t>(file)];
            if (!isUtf8(text)) utf8 = false;
            if (firstNonAscii == 0 && hasNonAscii(text)) firstNonAscii = static_cast<int>(r) + 1;
        }
        // Plain ASCII is valid UTF-8 too, so a byte beyond ASCII is needed as well. A single row
        // that is not valid UTF-8 is enough for the file to be treated as code page 932.
        if (utf8 && firstNonAscii != 0) {
            add(Severity::Error, "utf8-file", file, firstNonAscii,
                Message{
                    N_("the file is in UTF-8, but the game reads code page 932 (Shift_JIS): make "
                       "the set with \"pekemaru-set import\" from a table, or convert the file "
                       "with "
                       "\"iconv -f UTF-8 -t CP932\""),
                    {}});
        }
        bool lineFeedSeen = false;
        for (std::size_t r = 0; r < set_.rows.size(); ++r) {
            const int line = static_cast<int>(r) + 1;
            const std::string& text = set_.rows[r][static_cast<std::size_t>(file)];
            // In a file already reported as UTF-8, complaints about single bytes would repeat one
            // cause on row after row.
            if (!(utf8 && firstNonAscii != 0)) {
                if (const auto at = firstInvalidCp932(text)) {
                    add(Severity::Error, "invalid-cp932", file, line,
                        Message{N_("byte %1$d (%2$s) is not code page 932 (Shift_JIS): save the "
                                   "file in Shift_JIS, or make the set with \"pekemaru-set "
                                   "import\""),
                                {static_cast<int>(*at) + 1,
                                 hexBytes(std::string_view(text).substr(*at), 2)}});
                }
            }
            if (text.find('\n') != std::string::npos) {
                if (!lineFeedSeen) {
                    add(Severity::Error, "lf-line-ends", file, line,
                        Message{
                            N_("the lines end in LF alone, but the game needs CR LF: to the game "
                               "these lines are one; save the file with CR LF (Windows) line ends"),
                            {}});
                }
                // Such a row is several lines run together, so its control characters, width and
                // emptiness would say nothing useful. Each one is skipped, but only the first is
                // reported.
                lineFeedSeen = true;
                continue;
            }
            if (const auto control = firstControlByte(text)) {
                add(Severity::Warning, "control-character", file, line,
                    Message{N_("the text holds the control character 0x%02X, which the screen "
                               "shows as a strange sign: remove it"),
                            {static_cast<unsigned>(*control)}});
            }
            const int width = printedWidth(text, column);
            // Measured in screen cells, not bytes or characters; a text exactly as wide as the
            // room passes.
            if (width > room) {
                add(Severity::Error, "too-wide", file, line,
                    Message{question ? N_("the question is %1$d cells wide, but only %2$d fit from "
                                          "column %3$d: the game would start it on the next row "
                                          "and push it into the choices; shorten it")
                                     : N_("the choice is %1$d cells wide, but only %2$d fit from "
                                          "column %3$d: the game would start it on the next row "
                                          "and push the choices out of place; shorten it"),
                            {width, room, column}});
            }
            if (text.empty()) {
                add(Severity::Warning, "empty-text", file, line,
                    question
                        ? Message{N_("the question is empty (an empty line at the end of the file "
                                     "counts as a question)"),
                                  {}}
                        : Message{N_("the choice is empty"), {}});
            }
        }
        // With no rows, checkNumbering would find no numbered choice and warn about a file that
        // simply was not loaded.
        if (!question && !set_.rows.empty()) checkNumbering(file);
    }

    // The game prints no numbers beside the choices, so the texts carry them.
    void checkNumbering(int file) {
        // The file index is also the number of the choice: file 3 holds choice 3 and looks for
        // '3'.
        const char digit = static_cast<char>('0' + file);
        const std::string fullWidth = platform::cp932(u8"０");
        // The full-width digits follow one another in code page 932, so adding to the second byte
        // is enough: ０ is 82 4F, and file 3 gives 82 52, which is ３.
        const std::string fullWidthDigit{fullWidth[0], static_cast<char>(fullWidth[1] + file)};
        const std::string circled = platform::cp932(u8"①");
        // This run starts at one, not zero, hence the - 1: ① is 87 40, and file 3 gives 87 42,
        // which is ③.
        const std::string circledDigit{circled[0], static_cast<char>(circled[1] + file - 1)};
        for (const SetRow& row : set_.rows) {
            const std::string& text = row[static_cast<std::size_t>(file)];
            const std::size_t start = text.find_first_not_of(' ');
            if (start == std::string::npos) continue;
            const std::string_view rest = std::string_view(text).substr(start);
            if (rest[0] == digit || rest.starts_with(fullWidthDigit) ||
                rest.starts_with(circledDigit)) {
                // One numbered choice settles it for the file; rows without a number are not told
                // one by one.
                return;
            }
        }
        add(Severity::Warning, "unnumbered-choices", file, 0,
            Message{N_("no choice in this file starts with %1$d: the game shows no numbers beside "
                       "the choices, so players cannot tell which key picks which; start each "
                       "choice with its number, such as \"%1$d. \""),
                    {file}});
    }

    void checkAnswers() {
        const std::string fullWidthOne = platform::cp932(u8"１");
        for (std::size_t r = 0; r < set_.rows.size(); ++r) {
            const std::string& answer = set_.rows[r][answerFileIndex];
            // The text must be this single byte and no more; a space beside the digit or a
            // full-width digit, which takes two bytes, already fails.
            if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5') continue;
            const int line = static_cast<int>(r) + 1;
            // Argument has no default constructor, so it starts as an empty text; each branch
            // below replaces it. The empty answer is tested first because a later branch reads
            // answer[0].
            Argument hint("");
            if (answer.empty()) {
                hint = Argument::message(N_("the line is empty"), {});
            } else if (std::string trimmed = withoutSpaces(answer);
                       trimmed.size() == 1 && trimmed[0] >= '1' && trimmed[0] <= '5') {
                // " 3" comes here, but "1 2" does not, since it leaves two digits once the space
                // is gone.
                hint = Argument::message(N_("remove the spaces"), {});
            } else if (static_cast<unsigned char>(answer[0]) ==
                       static_cast<unsigned char>(fullWidthOne[0])) {
                // Only the lead byte is compared, because the full-width digits share it; this
                // catches ２ to ５ as well as １.
                hint = Argument::message(N_("write the digit in half-width (1, not １)"), {});
            } else {
                hint = Argument::message(N_("\"%s\" is not one of 1 to 5"), {shown(answer)});
            }
            add(Severity::Error, "bad-answer", answerFileIndex, line,
                Message{N_("the answer must be exactly one digit from 1 to 5, or the game "
                           "judges every key wrong: %s"),
                        {hint}});
        }
    }

    std::string_view name_;
    CheckResult& result_;
    LoadedSet& set_;
    FileTable files_;
    // Indexed like set_.files, and filled by run before anything reads it.
    std::array<FileFacts, SetFileCount> facts_{};
    // Stays 0 unless the loader fails; it supplies the number in the load-failed message.
    ErrorNumber loadError_ = 0;
    bool nameRefused_ = false;  // the name itself is reported as one no file can have
};

}  // namespace

// The checker is a temporary that writes into result, so the result is complete by the time it is
// returned.
CheckResult checkSet(std::string_view name) {
    CheckResult result;
    SetChecker(name, result).run();
    return result;
}

void placeInFiles(Findings& findings, const LoadedSet& set) {
    std::stable_sort(findings.problems().begin(), findings.problems().end(),
                     [](const Problem& a, const Problem& b) {
                         return std::tie(a.file, a.line) < std::tie(b.file, b.line);
                     });
    for (Problem& problem : findings.problems()) {
        // A place already filled in is kept, so calling this again on the same findings does no
        // harm.
        if (!problem.where.empty()) continue;
        if (problem.file < 0) {
            // The set's name is recovered from its question file by cutting the two characters of
            // ".Q".
            problem.where = displayName(
                set.files[questionFileIndex].substr(0, set.files[questionFileIndex].size() - 2));
        } else {
            problem.where = displayName(set.files[static_cast<std::size_t>(problem.file)]);
            if (problem.line > 0) problem.where += ":" + std::to_string(problem.line);
        }
    }
}

}  // namespace pekemaru::sets

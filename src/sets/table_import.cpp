/*
 * Turns a table into the bytes of a set's files and puts such bytes into a folder. TableImport is
 * used in order: read fills the importer with rows in code page 932, check loads those rows from a
 * temporary folder and moves the problems found there to the table's rows and columns, and files
 * gives the bytes for writeSet. These steps share one list of findings, kept in Importer, and a
 * faulty cell does not stop them. writeSet does not look for errors in the findings it is given;
 * it only adds to them.
 */
#include "sets/table_import.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "files/file_group_commit.h"
#include "files/name_resolution.h"
#include "game/texts.h"
#include "platform/codepage/cp932.h"
#include "sets/check_folder.h"
#include "sets/set_check.h"
#include "sets/set_writer.h"
#include "sets/text_rules.h"

namespace pekemaru::sets {

namespace {

constexpr std::string_view lineEnd = "\r\n";
// FILENAME.DAT ends with the byte the game's append channel writes when it closes.
constexpr char endOfFile = 0x1A;

// Full-width digits count too: a first question answered with "３" is then no header, and gets a
// bad-answer error instead of being skipped unseen.
bool hasDigit(std::string_view utf8) {
    if (utf8.find_first_of("0123456789") != std::string_view::npos) return true;
    for (char32_t c = U'０'; c <= U'９'; ++c) {
        if (utf8.find(platform::utf8Encode(c)) != std::string_view::npos) return true;
    }
    return false;
}

// The table keeps the rows a set can take: a header, the questions and the one too many.
static_assert(maxTableRows >= QuestionSet::questionRows + 2);

// A header row names the columns: its answer cell holds no digit.
bool isHeader(const TableRow& row) {
    // The size is tested first, because a shorter row may have no cell at answerFileIndex.
    return row.cells.size() == rowColumns && !hasDigit(row.cells[answerFileIndex]);
}

}  // namespace

// The state of one table's import. convert adds to rows_ without clearing them, so an importer
// serves a single table.
class Importer {
  public:
    Importer(const std::string& tableName, int ask) : table_(tableName), ask_(ask) {}

    // The rows of the table in code page 932; problems go to findings.
    // Rows with a fault of their own stay, their faulty cells stood in for, so that the
    // check of the written set finds their other problems in the same run.
    void convert(const Table& table) {
        std::size_t first = 0;
        if (!table.rows.empty() && isHeader(table.rows[0])) first = 1;
        for (std::size_t i = first; i < table.rows.size(); ++i) {
            // Counted from the first question, not from the top: with a header, first is 1 and the
            // stop comes at i = 101, the table's 102nd kept row. The table must therefore keep
            // questionRows + 2 rows for this error to be seen.
            if (i - first == static_cast<std::size_t>(QuestionSet::questionRows)) {
                findings_.error(
                    "too-many-questions", table_,
                    Message{N_("this is question 101, and a set holds at most 100: make "
                               "two sets of the table; the rows from here were not read"),
                            {}},
                    table.rows[i].number);
                break;
            }
            convertRow(table.rows[i]);
        }
        const int rows = static_cast<int>(rows_.size());
        // Reading reports into the same findings, so when rows were lost to errors already told,
        // this one is not added to them.
        if (rows == 0 && findings_.errors() == 0) {
            findings_.error(
                "no-questions", table_,
                Message{N_("the table holds no questions: one row per question, with the "
                           "question, choices 1 to 5 and the answer"),
                        {}});
        }
        if (ask_ > rows && rows > 0) {
            findings_.error(
                "ask-too-large", "--ask",
                Message{N_("%1$d questions to ask, but the table has %2$d rows"), {ask_, rows}});
        }
    }

    // The eight files' bytes.
    std::vector<std::string> files() const {
        std::vector<std::string> bytes(SetFileCount);
        // Column c of each row goes to file c, one line per row, so line n of each of these files
        // belongs to rows_[n - 1]. takeCheck depends on this to find the row and the column again.
        for (const SetRow& row : rows_) {
            for (int c = 0; c < rowColumns; ++c) {
                bytes[static_cast<std::size_t>(c)] += row[static_cast<std::size_t>(c)];
                bytes[static_cast<std::size_t>(c)] += lineEnd;
            }
        }
        const int count = ask_ > 0 ? ask_ : static_cast<int>(rows_.size());
        bytes[countFileIndex] = std::to_string(count) + std::string(lineEnd);
        return bytes;
    }

    // Names the problems that checking the written set found by the table's rows.
    void takeCheck(Findings& checked) {
        // Asking from fewer questions than the rows is what --ask is for.
        // An --ask beyond the rows is reported already, by what the table holds.
        std::erase_if(checked.problems(), [&](const Problem& problem) {
            // With --ask 30 and 20 rows, convert has reported ask-too-large, so whatever the check
            // says of the count file goes. With --ask 10 and 20 rows only count-below-rows goes,
            // and other problems of the count stay.
            if (ask_ > rows()) return problem.file == countFileIndex;
            return ask_ > 0 && std::string_view(problem.code) == "count-below-rows";
        });
        for (Problem& problem : checked.problems()) {
            // Tested before the line numbers, because a line of the count file is not a row of the
            // table. The count came from --ask or, without it, from the table's number of rows.
            if (problem.file == countFileIndex) {
                problem.where = ask_ > 0 ? "--ask" : table_;
            } else if (problem.file >= 0 && problem.line > 0 &&
                       problem.line <= static_cast<int>(rowNumbers_.size())) {
                problem.row = rowNumbers_[static_cast<std::size_t>(problem.line - 1)];
                problem.column = problem.file + 1;
                problem.where = table_;
            } else {
                // A problem without a line, or with one past the rows, is placed at the table as a
                // whole.
                problem.where = table_;
            }
        }
        findings_.append(checked);
    }

    // Handed out to be changed: TableImport adds the problems of reading and of a failed check
    // here.
    Findings& findings() { return findings_; }
    int rows() const { return static_cast<int>(rows_.size()); }
    std::vector<PreviewRow> preview() const {
        std::vector<PreviewRow> shown;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            shown.push_back({rowNumbers_[i], rows_[i]});
        return shown;
    }

  private:
    void convertRow(const TableRow& row) {
        // Such a row is dropped, unlike one with a faulty cell, since its cells cannot be matched
        // to the files. The lines of the files then no longer follow the table's rows one to one,
        // which is why rowNumbers_ is kept.
        if (row.cells.size() != rowColumns) {
            findings_.error("column-count", table_,
                            Message{N_("the row has %d columns, but a question takes 7: the "
                                       "question, choices 1 to 5 and the answer (1 to 5)"),
                                    {static_cast<int>(row.cells.size())}},
                            row.number);
            return;
        }
        SetRow converted;
        for (int c = 0; c < answerFileIndex; ++c)
            encode(row, c, converted[static_cast<std::size_t>(c)]);
        // Only half-width spaces around the digit are dropped: " 3 " becomes "3". A cell of spaces
        // alone becomes empty and fails the test below, and the message shows the cell as it was
        // in the table.
        std::string answer = row.cells[answerFileIndex];
        const std::size_t start = answer.find_first_not_of(' ');
        const std::size_t end = answer.find_last_not_of(' ');
        answer = start == std::string::npos ? "" : answer.substr(start, end - start + 1);
        if (answer.size() != 1 || answer[0] < '1' || answer[0] > '5') {
            findings_.error("bad-answer", table_,
                            Message{N_("the answer is \"%s\": write the number of the right "
                                       "choice, one half-width digit from 1 to 5"),
                                    {row.cells[answerFileIndex]}},
                            row.number, answerFileIndex + 1);
            // Any digit from 1 to 5 would do: the error is told already, and the answer file needs
            // a line for this row to stay level with the other files.
            answer = "1";
        }
        converted[answerFileIndex] = answer;
        rows_.push_back(std::move(converted));
        rowNumbers_.push_back(row.number);
    }

    // A character without a code is stood in for by the geta mark, as wide as most such
    // characters are on the screen.
    void encode(const TableRow& row, int column, std::string& out) {
        // Converted once and kept for later calls.
        static const std::string standIn = platform::cp932(u8"〓");
        std::string_view rest = row.cells[static_cast<std::size_t>(column)];
        // Each pass takes one whole character off, so the cell must be valid UTF-8; readTable has
        // checked or converted each line by then. A character without a code is reported at each
        // place it occurs.
        while (!rest.empty()) {
            const platform::Utf8Character c = platform::utf8Decode(rest);
            const std::string bytes = platform::encodeCp932(c.character);
            if (bytes.empty()) {
                findings_.error(
                    "not-in-cp932", table_,
                    Message{N_("the character \"%1$s\" (U+%2$04X) has no code in code "
                               "page 932 (Shift_JIS), which the game uses: replace it"),
                            {std::string(rest.substr(0, static_cast<std::size_t>(c.length))),
                             static_cast<unsigned>(c.character)}},
                    row.number, column + 1);
            }
            out += bytes.empty() ? standIn : bytes;
            rest.remove_prefix(static_cast<std::size_t>(c.length));
        }
    }

    std::string table_;
    int ask_ = 0;
    Findings findings_;
    // rows_ and rowNumbers_ run in parallel: rowNumbers_[i] is the table's row that rows_[i] came
    // from. Add to both or to neither.
    std::vector<SetRow> rows_;
    std::vector<int> rowNumbers_;
};

namespace {

// Checks the rows as the game will load them: the set's files are written into a private
// temporary folder and loaded from there.
std::optional<CheckResult> checkAsWritten(const std::vector<std::string>& contents,
                                          std::string& problem) {
    // Lives until the function returns, so the folder is still held while checkSet loads the files
    // from it.
    const CheckFolder folder;
    if (folder.path().empty()) {
        problem = folder.problem();
        return std::nullopt;
    }
    const std::string base = folder.path() + "/CHECK";
    const std::array<std::string, SetFileCount> names = setFileNames(base);
    // `contents` must hold SetFileCount entries in the order of setFileNames, as Importer::files()
    // gives them.
    for (int i = 0; i < SetFileCount; ++i) {
        std::ofstream file(names[static_cast<std::size_t>(i)], std::ios::binary);
        file << contents[static_cast<std::size_t>(i)];
        // The flush brings out a write error, such as a full disk, that would otherwise stay in
        // the stream's buffer. A file that could not be opened ends here too, as a stream stays
        // failed.
        if (!file.flush()) {
            problem = std::strerror(errno);
            return std::nullopt;
        }
    }
    return checkSet(base);
}

// The two flags are looked at before `error`, because readTableFile leaves `error` at 0 when it
// sets one of them.
Message unreadableReason(const TableFile& file) {
    if (file.notRegular) {
        return Message{N_("the table is not a file but a pipe, a device or a socket, and was not "
                          "read: name the table's file"),
                       {}};
    }
    if (file.tooLarge) {
        return Message{N_("the table is larger than %d MiB, far more than a set of 100 questions "
                          "takes: it is not a table of a set, and was not read further"),
                       {static_cast<int>(maxTableBytes / (1024 * 1024))}};
    }
    return Message{N_("the table cannot be read: %s"), {std::strerror(file.error)}};
}

}  // namespace

// The importer is built from the member, not from the parameter, which has been moved from by
// then. This relies on tableName_ being declared before importer_ in the class.
TableImport::TableImport(std::string tableName, int ask)
    : tableName_(std::move(tableName)), importer_(std::make_unique<Importer>(tableName_, ask)) {}

// Defined here, where Importer is complete: the unique_ptr needs that to delete it, and the header
// only declares the class.
TableImport::~TableImport() = default;

Findings& TableImport::findings() {
    return importer_->findings();
}

std::vector<std::string> TableImport::files() const {
    return importer_->files();
}

// Rows with a faulty cell are counted, rows with a wrong number of columns are not.
int TableImport::questions() const {
    return importer_->rows();
}

std::vector<PreviewRow> TableImport::preview() const {
    return importer_->preview();
}

bool TableImport::read(const TableFile& file) {
    Findings& findings = importer_->findings();
    // Without the table's bytes, or with bytes in a wide encoding, there is nothing to read.
    if (file.error != 0 || file.tooLarge || file.notRegular) {
        findings.error("table-unreadable", tableName_, unreadableReason(file));
        return false;
    }
    // Has to come before readTable, which knows only UTF-8 and code page 932 and would take the
    // zero bytes of a wide encoding for NULs in the cells.
    if (const std::string wide = wideEncoding(file.bytes); !wide.empty()) {
        findings.error(
            "table-wide-encoding", tableName_,
            Message{N_("the table is in %s: save it as \"CSV UTF-8\" or as CSV"), {wide}});
        return false;
    }
    const Table table =
        readTable(file.bytes, delimiterFor(tableName_, file.bytes), tableName_, findings);
    importer_->convert(table);
    // True says only that the rows were gone through: errors in them are in the findings, and
    // there may be no question at all.
    return true;
}

void TableImport::check(const std::string& setName) {
    // Without rows there is no set to check, and read has already told why.
    if (importer_->rows() == 0) return;
    std::string problem;
    if (std::optional<CheckResult> checked = checkAsWritten(importer_->files(), problem)) {
        importer_->takeCheck(checked->findings);
    } else {
        importer_->findings().error("check-failed", setName,
                                    Message{N_("the set could not be checked: %s"), {problem}});
    }
}

// One file of the eight is enough, so remains of a set count as a set and are not written over
// without `replace`.
bool setExists(const std::string& name) {
    for (const std::string& target : setFileNames(name)) {
        if (existsAsGameFinds(target)) return true;
    }
    return false;
}

SetWrite writeSet(const std::string& name, const std::vector<std::string>& files, bool replace,
                  bool makeCurrent, FolderGuard::Wait wait, Findings& findings) {
    // No other write of the folder's sets until this one is in place.
    const std::string setFolder = directoryOf(name);
    const FolderGuard guard(setFolder, wait);
    if (!guard.held()) return {WriteOutcome::Busy, {}};
    // After the test of held(), since the list of work folders is filled only once the lock is
    // taken.
    guard.reportLeftAlone(findings);
    if (!guard.finished()) return {WriteOutcome::Unfinished, {}};
    // Asked under the lock, so that no other run that takes it can add the set between this test
    // and the commit.
    if (!replace && setExists(name)) return {WriteOutcome::Exists, {}};

    const std::string base(lastComponentOf(name));
    const std::array<std::string, SetFileCount> targets = setFileNames(name);
    std::vector<FileGroupCommit::File> commitFiles;
    // The commit gets the folder on its own, so each target is cut to its last component:
    // "FOLDER/QUIZ" gives names without "FOLDER/".
    for (std::size_t i = 0; i < targets.size() && i < files.size(); ++i)
        commitFiles.push_back({std::string(lastComponentOf(targets[i])), files[i]});
    // Part of the same commit as the eight files, so that FILENAME.DAT and the set it names arrive
    // together. For "FOLDER/QUIZ" it holds QUIZ, CR LF and the end byte, seven bytes in all.
    if (makeCurrent) {
        commitFiles.push_back(
            {std::string(texts::setNameFile), base + std::string(lineEnd) + endOfFile});
    }
    FileGroupCommit writer(setFolder, std::move(commitFiles));
    // commit() runs only when prepare() has succeeded; the error text is taken from whichever of
    // the two failed.
    if (!writer.prepare() || !writer.commit()) return {WriteOutcome::Failed, writer.error()};
    return {WriteOutcome::Written, {}};
}

}  // namespace pekemaru::sets

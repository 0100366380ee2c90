#include <fstream>
#include <sstream>

#include "files/file_group_commit.h"
#include "files/name_resolution.h"
#include "game/texts.h"
#include "messages.h"
#include "platform/codepage/cp932.h"
#include "set_check.h"
#include "set_tool.h"
#include "set_writer.h"
#include "table_reader.h"
#include "text_rules.h"

namespace pekemaru::set_tool {

namespace {

constexpr std::string_view lineEnd = "\r\n";
// FILENAME.DAT ends with the byte the game's append channel writes when it closes.
constexpr char endOfFile = 0x1A;

bool hasDigit(std::string_view utf8) {
    if (utf8.find_first_of("0123456789") != std::string_view::npos) return true;
    for (char32_t c = U'０'; c <= U'９'; ++c) {
        if (utf8.find(platform::utf8Encode(c)) != std::string_view::npos) return true;
    }
    return false;
}

// A header row names the columns: its answer cell holds no digit.
bool isHeader(const TableRow& row) {
    return row.cells.size() == rowColumns && !hasDigit(row.cells[answerFileIndex]);
}

class Importer {
  public:
    Importer(const std::string& tableName, const ImportOptions& options)
        : table_(tableName), options_(options) {}

    // The rows of the table in code page 932; problems go to findings.
    void convert(const Table& table) {
        std::size_t first = 0;
        if (!table.rows.empty() && isHeader(table.rows[0])) first = 1;
        for (std::size_t i = first; i < table.rows.size(); ++i)
            convertRow(table.rows[i]);
        const int rows = static_cast<int>(rows_.size());
        if (rows > QuestionSet::questionRows) {
            findings_.error("too-many-questions", table_,
                            format(tr("the table has %d questions; a set holds at most 100: make "
                                      "two sets of it"),
                                   rows));
        } else if (rows == 0 && findings_.errors() == 0) {
            findings_.error("no-questions", table_,
                            tr("the table holds no questions: one row per question, with the "
                               "question, choices 1 to 5 and the answer"));
        }
        if (options_.ask > rows && rows > 0) {
            findings_.error("ask-too-large", "--ask",
                            format(tr("%1$d questions to ask, but the table has %2$d rows"),
                                   options_.ask, rows));
        }
    }

    // The eight files' bytes.
    std::vector<std::string> files() const {
        std::vector<std::string> bytes(SetFileCount);
        for (const SetRow& row : rows_) {
            for (int c = 0; c < rowColumns; ++c) {
                bytes[static_cast<std::size_t>(c)] += row[static_cast<std::size_t>(c)];
                bytes[static_cast<std::size_t>(c)] += lineEnd;
            }
        }
        const int count = options_.ask > 0 ? options_.ask : static_cast<int>(rows_.size());
        bytes[countFileIndex] = std::to_string(count) + std::string(lineEnd);
        return bytes;
    }

    // Names the problems that checking the written set found by the table's rows.
    void takeCheck(Findings& checked) {
        // Asking from fewer questions than the rows is what --ask is for.
        std::erase_if(checked.problems(), [&](const Problem& problem) {
            return options_.ask > 0 && std::string_view(problem.code) == "count-below-rows";
        });
        for (Problem& problem : checked.problems()) {
            if (problem.file == countFileIndex) {
                problem.where = options_.ask > 0 ? "--ask" : table_;
            } else if (problem.file >= 0 && problem.line > 0 &&
                       problem.line <= static_cast<int>(rowNumbers_.size())) {
                problem.where =
                    tablePlace(table_, rowNumbers_[static_cast<std::size_t>(problem.line - 1)],
                               problem.file + 1);
            } else {
                problem.where = table_;
            }
        }
        findings_.append(checked);
    }

    Findings& findings() { return findings_; }
    int rows() const { return static_cast<int>(rows_.size()); }

  private:
    void convertRow(const TableRow& row) {
        if (row.cells.size() != rowColumns) {
            findings_.error("column-count", tablePlace(table_, row.number),
                            format(tr("the row has %d columns, but a question takes 7: the "
                                      "question, choices 1 to 5 and the answer (1 to 5)"),
                                   static_cast<int>(row.cells.size())));
            return;
        }
        SetRow converted;
        bool good = true;
        for (int c = 0; c < answerFileIndex; ++c) {
            good = encode(row, c, converted[static_cast<std::size_t>(c)]) && good;
        }
        std::string answer = row.cells[answerFileIndex];
        const std::size_t start = answer.find_first_not_of(' ');
        const std::size_t end = answer.find_last_not_of(' ');
        answer = start == std::string::npos ? "" : answer.substr(start, end - start + 1);
        if (answer.size() != 1 || answer[0] < '1' || answer[0] > '5') {
            findings_.error("bad-answer", tablePlace(table_, row.number, answerFileIndex + 1),
                            format(tr("the answer is \"%s\": write the number of the right "
                                      "choice, one half-width digit from 1 to 5"),
                                   row.cells[answerFileIndex].c_str()));
            good = false;
        }
        converted[answerFileIndex] = answer;
        if (!good) return;
        rows_.push_back(std::move(converted));
        rowNumbers_.push_back(row.number);
    }

    bool encode(const TableRow& row, int column, std::string& out) {
        std::string_view rest = row.cells[static_cast<std::size_t>(column)];
        bool good = true;
        while (!rest.empty()) {
            const platform::Utf8Character c = platform::utf8Decode(rest);
            const std::string bytes = platform::encodeCp932(c.character);
            if (bytes.empty()) {
                findings_.error(
                    "not-in-cp932", tablePlace(table_, row.number, column + 1),
                    format(tr("the character \"%1$s\" (U+%2$04X) has no code in code "
                              "page 932 (Shift_JIS), which the game uses: replace it"),
                           std::string(rest.substr(0, static_cast<std::size_t>(c.length))).c_str(),
                           static_cast<unsigned>(c.character)));
                good = false;
            }
            out += bytes;
            rest.remove_prefix(static_cast<std::size_t>(c.length));
        }
        return good;
    }

    std::string table_;
    ImportOptions options_;
    Findings findings_;
    std::vector<SetRow> rows_;
    std::vector<int> rowNumbers_;
};

bool readWhole(const std::string& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    bytes = std::move(content).str();
    return !file.bad();
}

}  // namespace

int importCommand(const std::string& tableName, const std::string& typed,
                  const ImportOptions& options, std::ostream& out) {
    Importer importer(tableName, options);
    Findings& findings = importer.findings();
    auto finish = [&](bool written) {
        findings.print(out);
        if (!written) {
            out << format(tr("%s: nothing written"), typed.c_str()) << '\n';
            return exitProblems;
        }
        return findings.empty() ? exitFine : exitProblems;
    };

    const std::string name = fileSystemName(typed);
    if (name.empty()) {
        findings.error("bad-set-name", typed,
                       tr("the name holds a character that code page 932 cannot hold, so the "
                          "game cannot name the set"));
        return finish(false);
    }
    const std::string_view base = lastComponentOf(name);
    if (base.empty() || base.front() == '.') {
        findings.error("bad-set-name", typed,
                       format(tr("a set's name must not be empty or begin with a dot: its "
                                 "files (\"%s.Q\") would be hidden"),
                              std::string(base).c_str()));
        return finish(false);
    }
    std::string bytes;
    if (!readWhole(tableName, bytes)) {
        findings.error("table-unreadable", tableName, tr("the table cannot be read"));
        return finish(false);
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        findings.error("table-utf16", tableName,
                       tr("the table is in UTF-16: save it as \"CSV UTF-8\" or as CSV"));
        return finish(false);
    }
    const Table table = readTable(bytes, delimiterFor(tableName, bytes), tableName, findings);
    importer.convert(table);
    if (findings.errors() > 0) return finish(false);

    // No other write of the folder's sets until this one is in place.
    const std::string folder = directoryOf(name);
    const FolderGuard guard(folder);
    if (!guard.finished()) {
        findings.error("unfinished-commit", folder, unfinishedCommitMessage());
        return finish(false);
    }
    const std::array<std::string, SetFileCount> targets = setFileNames(name);
    bool exists = false;
    for (const std::string& target : targets)
        exists = exists || existsAsGameFinds(target);
    if (exists && !options.force) {
        findings.error("set-exists", typed,
                       tr("a set of this name exists: give --force to replace it as a whole"));
        return finish(false);
    }

    std::vector<FileGroupCommit::File> files;
    const std::vector<std::string> contents = importer.files();
    for (int i = 0; i < SetFileCount; ++i) {
        files.push_back({std::string(lastComponentOf(targets[static_cast<std::size_t>(i)])),
                         contents[static_cast<std::size_t>(i)]});
    }
    if (options.makeCurrent) {
        files.push_back({std::string(texts::setNameFile),
                         std::string(base) + std::string(lineEnd) + endOfFile});
    }
    FileGroupCommit writer(folder, std::move(files));
    if (!writer.prepare()) {
        findings.error("write-failed", typed, writer.error());
        return finish(false);
    }
    // The written files, checked as the game loads them before they take the set's place.
    CheckResult checked = checkSet(writer.preparedFolder() + "/" + std::string(base));
    importer.takeCheck(checked.findings);
    if (findings.errors() > 0) return finish(false);
    if (!writer.commit()) {
        findings.error("write-failed", typed, writer.error());
        return finish(false);
    }
    findings.print(out);
    out << format(tr("%1$s: written, %2$d questions"), typed.c_str(), importer.rows()) << '\n';
    return findings.empty() ? exitFine : exitProblems;
}

}  // namespace pekemaru::set_tool

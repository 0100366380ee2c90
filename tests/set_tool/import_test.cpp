// pekemaru-set import on a table of tables, and import, export, import byte for byte.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "child_process.h"
#include "game_harness.h"
#include "set_tool.h"

namespace pekemaru::testing {
namespace {

using set_tool::exitFine;
using set_tool::exitProblems;

// Checks import, export and list, for the greater part by calling runSetTool inside the test,
// which returns the exit status and writes its report into string streams. The table of import
// cases compares the eight files of a set, read by setBytes in the order given here, with what the
// harness writes for the expected rows, or with their earlier state when the table is refused.
// Later tests cover options, planted work folders, special files, long reports, JSON and the round
// trip through export. The real program, started through the shell, is used where standard output
// itself is the target.
const char* const setFiles[] = {"QUIZ.Q",  "QUIZ.S1", "QUIZ.S2", "QUIZ.S3",
                                "QUIZ.S4", "QUIZ.S5", "QUIZ.A",  "QUIZ.NO"};

// The eight files of the set as they stand.
std::vector<std::string> setBytes() {
    // A missing file gives an empty string, so there are always eight entries in the order of
    // setFiles and two snapshots can be compared position by position.
    std::vector<std::string> bytes;
    for (const char* name : setFiles)
        bytes.push_back(fileExists(name) ? readFile(name) : "");
    return bytes;
}

// The files the game needs for these rows: CR LF after every line.
std::vector<std::string> expectedBytes(const std::vector<QuestionRow>& rows) {
    // A scratch folder of its own keeps this QUIZ apart from the one under test. The bytes are
    // read into the result before the folder goes out of scope.
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", rows);
    return setBytes();
}

// The row a table line from csvRow with the same question and answer should become. Its five
// choices must stay the same texts as in `choices`, or the comparisons of written sets fail.
QuestionRow row(std::string question, std::string answer) {
    return {std::move(question), {"1. あ", "2. い", "3. う", "4. え", "5. お"}, std::move(answer)};
}

// Cells 2 to 6 of a table row, already joined by commas.
constexpr std::string_view choices = "1. あ,2. い,3. う,4. え,5. お";

// The cases fill this by position. Empty `rows` stands for a refusal; `rows` and `places` both
// filled stands for a set written with warnings.
struct ImportCase {
    std::string label;
    // The ending is part of some cases: set.tsv is tab-separated by its name, while set.txt has to
    // be recognised by its content. The reported places begin with this name.
    std::string fileName;
    // Goes to the file unchanged, so cases with NUL bytes build the string with an explicit
    // length; a plain literal would end at the first NUL.
    std::string bytes;
    std::vector<QuestionRow> rows;    // what is written; none when nothing is to be
    std::vector<std::string> places;  // the problems reported, in this order
};
// Lets GoogleTest show a failed case by its label instead of by the bytes of the struct.
void PrintTo(const ImportCase& c, std::ostream* out) {
    *out << c.label;
}

// Pastes the cells in as they are. Quoting is left to the caller, which lets a case pass a
// properly quoted cell as well as a faulty one.
std::string csvRow(std::string_view question, std::string_view answer) {
    return std::string(question) + "," + std::string(choices) + "," + std::string(answer) + "\r\n";
}

// Many refusals begin with a good row for 問1, so that the place in the report must be row 2: a
// count from 0, or a report that always named the first row, would fail.
std::vector<ImportCase> importCases() {
    const std::string two = csvRow("日本の首都は？", "2") + csvRow("一足す一は？", "3");
    const std::vector<QuestionRow> twoRows = {row("日本の首都は？", "2"), row("一足す一は？", "3")};
    std::string tabs = two;
    // Swapping each comma for a tab gives a true TSV because no cell of `two` contains a comma.
    for (char& c : tabs)
        c = c == ',' ? '\t' : c;
    // Lengths and widths are counted by hand. "問\0二" is 3 + 1 + 3 = 7 bytes in UTF-8. The wide
    // choice is "5. " with 3 cells, 𠮷 with 2 and 51 times x, together 56 cells, although the 𠮷 is
    // itself reported as a fault.
    return {
        {"UTF-8", "set.csv", two, twoRows, {}},
        {"UTF-8 with a byte-order mark", "set.csv", "\xEF\xBB\xBF" + two, twoRows, {}},
        {"code page 932", "set.csv", sjis(two), twoRows, {}},
        {"TSV", "set.tsv", tabs, twoRows, {}},
        {"TSV told by its first line", "set.txt", tabs, twoRows, {}},
        {"LF line ends and empty rows",
         "set.csv",
         csvRow("問1", "1") + "\n,,,,,,\n\n" + csvRow("問2", "5"),
         {row("問1", "1"), row("問2", "5")},
         {}},
        {"a header row",
         "set.csv",
         "問題,選択肢1,選択肢2,選択肢3,選択肢4,選択肢5,正解\r\n" + two,
         twoRows,
         {}},
        {"quoted commas and quotes",
         "set.csv",
         csvRow("\"A, B, \"\"C\"\"\"", "4") + "\" spaced \"," + std::string(choices) +
             ",\" 1 \"\r\n",
         {row("A, B, \"C\"", "4"), row(" spaced ", "1")},
         {}},
        {"an emoji",
         "set.csv",
         csvRow("問1", "1") + csvRow("笑顔😀", "2"),
         {},
         {"set.csv: row 2, column 1"}},
        {"a character code page 932 lacks",
         "set.csv",
         csvRow("問1", "1") + "問2,1. 𠮷野家," +
             std::string(choices.substr(choices.find(',') + 1)) + ",1\r\n",
         {},
         {"set.csv: row 2, column 2"}},
        {"a short row",
         "set.csv",
         csvRow("問1", "1") + "問2,1. あ,2. い\r\n",
         {},
         {"set.csv: row 2:"}},
        {"an answer of 6",
         "set.csv",
         csvRow("問1", "1") + csvRow("問2", "6"),
         {},
         {"set.csv: row 2, column 7"}},
        {"a line break inside quotes",
         "set.csv",
         csvRow("問1", "1") + "\"二行の\n問題\"," + std::string(choices) + ",1\r\n" +
             csvRow("問3", "1"),
         {},
         {"set.csv: row 2, column 1"}},
        {"a quote inside an unquoted cell",
         "set.csv",
         csvRow("問1", "1") + csvRow("問\"2\"", "1"),
         {},
         {"set.csv: row 2, column 1"}},
        {"a question too wide for the screen",
         "set.csv",
         csvRow("問1", "1") + csvRow(std::string(61, 'x'), "1"),
         {},
         {"set.csv: row 2, column 1"}},
        {"a byte-order mark before bytes that are not UTF-8",
         "set.csv",
         "\xEF\xBB\xBF" + csvRow("問1", "1") + sjis(csvRow("問2", "1")),
         {},
         {"set.csv: row 2:"}},
        {"bytes of neither encoding",
         "set.csv",
         csvRow("問1", "1") + "\xFF\xFF\r\n",
         {},
         {"set.csv: row 2:"}},
        {"a NUL byte in a cell",
         "set.csv",
         csvRow("問1", "1") + csvRow(std::string("問\0二", 7), "1"),
         {},
         {"set.csv: row 2, column 1: error: the cell holds a NUL byte"}},
        {"five faults, told at once",
         "set.csv",
         csvRow("問1", "1") + "問2,1. あ,2. い\r\n" + csvRow("問3", "6") + csvRow("笑顔😀", "1") +
             csvRow(std::string(61, 'x'), "1") + csvRow("問\"6\"", "1"),
         {},
         {"set.csv: row 2: error: the row has 3 columns",
          "set.csv: row 3, column 7: error: the answer is \"6\"",
          "set.csv: row 4, column 1: error: the character \"😀\"",
          "set.csv: row 5, column 1: error: the question is 61 cells wide",
          "set.csv: row 6, column 1: error: a quote inside a cell"}},
        {"faults of the table and of the set it makes, told at once",
         "set.csv",
         csvRow("問1", "6") + "問2,1. あ,2. い,3. う,4. え,5. 𠮷" + std::string(51, 'x') + ",1\r\n",
         {},
         {"set.csv: row 1, column 7: error: the answer is \"6\"",
          "set.csv: row 2, column 6: error: the character \"𠮷\"",
          "set.csv: row 2, column 6: error: the choice is 56 cells wide"}},
        {"a quote that is never closed",
         "set.csv",
         csvRow("問1", "1") + "\"問2," + std::string(choices) + ",1\r\n" + csvRow("問3", "9"),
         {},
         {"set.csv: row 2, column 1: error: the quote that opens this cell is never closed"}},
        {"101 questions",
         "set.csv",
         [] {
             // The header takes row 1, so question i stands in row i + 1 and question 101 in row
             // 102, the place this case expects.
             std::string rows = "問題,1,2,3,4,5,正解\r\n";
             for (int i = 1; i <= 101; ++i)
                 rows += csvRow("問" + std::to_string(i), "1");
             // One more row, with a bad answer, follows the question that is too many. The case
             // asks just that row 102 is named.
             return rows + csvRow("問102", "x");
         }(),
         {},
         {"set.csv: row 102: error: this is question 101"}},
        {"warnings only: written",
         "set.csv",
         "問1,あ,い,う,え,お,1\r\n",
         {{"問1", {"あ", "い", "う", "え", "お"}, "1"}},
         {"set.csv: warning: no choice in this file starts with 1"}},
        {"UTF-32LE",
         "set.csv",
         std::string("\xFF\xFE\0\0q\0\0\0", 8),
         {},
         {"set.csv: error: the table is in UTF-32LE"}},
        {"UTF-32BE without a byte-order mark",
         "set.csv",
         std::string("\0\0\0q\0\0\0,", 8),
         {},
         {"set.csv: error: the table is in UTF-32BE"}},
        {"UTF-16LE",
         "set.csv",
         std::string("\xFF\xFEq\0,\0", 6),
         {},
         {"set.csv: error: the table is in UTF-16LE"}},
        {"UTF-16BE without a byte-order mark",
         "set.csv",
         std::string("\0q\0,\0\r\0\n\0r\0,\0\r\0\n", 16),
         {},
         {"set.csv: error: the table is in UTF-16BE"}},
        {"UTF-16LE without a byte-order mark, with a \"《\" (a byte 0A)",
         "set.csv",
         std::string("q\0,\0\x0A\x30\n\0", 8),
         {},
         {"set.csv: error: the table is in UTF-16LE"}},
        {"a table of NUL cells, not UTF-16",
         "set.csv",
         std::string("\0,\0,\0,\0,\0,\0,\0\r\n", 15) + csvRow("問2", "1"),
         {},
         {"set.csv: row 1, column 1: error: the cell holds a NUL byte",
          "set.csv: row 1, column 7: error: the cell holds a NUL byte"}},
    };
}

class ImportTest : public ::testing::TestWithParam<ImportCase> {
  protected:
    // Each case gets a new fixture and so a folder of its own, which the comparison of directory
    // listings depends on.
    ScratchDirectory directory;
};

TEST_P(ImportTest, WritesAllEightFilesOrNone) {
    const ImportCase& c = GetParam();
    // An existing set of the same name, to be replaced as a whole or left as it is.
    writeQuestionSet("QUIZ", numberedRows("旧", 3));
    // Both snapshots are taken after the old set is written and before the table is, so the
    // table's own name is not among namesBefore.
    const std::vector<std::string> before = setBytes();
    const std::vector<std::string> namesBefore = directoryNames();
    writeFile(c.fileName, c.bytes);

    std::ostringstream out, err;
    // --force is needed because QUIZ exists already; without it the good tables would be refused
    // for that reason.
    const int status =
        set_tool::runSetTool({"-C", ".", "import", "--force", c.fileName, "QUIZ"}, out, err);
    SCOPED_TRACE(out.str());
    // Moves on with each place found, so the problems have to be reported in the order of the
    // case; further problems between them do not matter.
    std::size_t at = 0;
    for (const std::string& place : c.places) {
        at = out.str().find(place, at);
        EXPECT_NE(at, std::string::npos) << "not in order: " << place;
        if (at == std::string::npos) break;
    }
    // A refusal has to leave the old set byte for byte as it was, even when the fault comes after
    // good rows.
    if (c.rows.empty()) {
        EXPECT_EQ(status, exitProblems);
        EXPECT_EQ(setBytes(), before);
        // The expected listing is the earlier one plus the table, sorted again because the new
        // name was put at the end. A name beyond these would be a leftover of the import's own
        // work.
        std::vector<std::string> names = namesBefore;
        names.push_back(c.fileName);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(directoryNames(), names) << "a temporary file was left behind";
    } else {
        // Warnings do not change the status: the case with choices that carry no numbers also ends
        // here.
        EXPECT_EQ(status, exitFine);
        EXPECT_EQ(setBytes(), expectedBytes(c.rows));
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, ImportTest, ::testing::ValuesIn(importCases()));

// Gives the option tests a scratch folder and a short way to call import. The two streams last for
// the whole test, so reports of successive calls pile up unless the test clears them.
class ImportOptionsTest : public ::testing::Test {
  protected:
    ScratchDirectory directory;
    std::ostringstream out, err;
    int import(std::vector<std::string> arguments) {
        // Puts the fixed part in front, so import({"new.csv", "QUIZ"}) runs as -C . import new.csv
        // QUIZ.
        arguments.insert(arguments.begin(), {"-C", ".", "import"});
        return set_tool::runSetTool(arguments, out, err);
    }
};

TEST_F(ImportOptionsTest, AnExistingSetStaysWithoutForce) {
    writeQuestionSet("QUIZ", numberedRows("旧", 3));
    const std::vector<std::string> before = setBytes();
    writeFile("new.csv", csvRow("新しい問題", "1"));
    EXPECT_EQ(import({"new.csv", "QUIZ"}), exitProblems);
    EXPECT_EQ(setBytes(), before);
    // The refusal has to name the option that would allow the replacement.
    EXPECT_NE(out.str().find("--force"), std::string::npos);
}

TEST_F(ImportOptionsTest, AskSetsTheCountAndCurrentNamesTheSet) {
    writeFile("new.csv", csvRow("問1", "1") + csvRow("問2", "2") + csvRow("問3", "3"));
    // The set has three questions, of which two are to be asked; the count goes into QUIZ.NO as a
    // line of its own.
    EXPECT_EQ(import({"--ask", "2", "--current", "new.csv", "QUIZ"}), exitFine) << out.str();
    EXPECT_EQ(readFile("QUIZ.NO"), "2\r\n");
    EXPECT_EQ(readFile("FILENAME.DAT"), setNameBytes("QUIZ"));
    // Four of three questions cannot be asked, so the import is refused. --force is given to make
    // the count the sole reason, and QUIZ.NO must still hold the earlier 2.
    EXPECT_EQ(import({"--force", "--ask", "4", "new.csv", "QUIZ"}), exitProblems);
    EXPECT_EQ(readFile("QUIZ.NO"), "2\r\n");
}

TEST_F(ImportOptionsTest, ReplacesACaseVariantOfTheSetInsteadOfAddingBesideIt) {
    writeQuestionSet("quiz", numberedRows("旧", 3));
    writeFile("new.csv", csvRow("問1", "1"));
    EXPECT_EQ(import({"--force", "new.csv", "QUIZ"}), exitFine) << out.str();
    // The new question is found under the old spelling: the files already there decide the case of
    // the name, not the command line.
    EXPECT_EQ(readFile("quiz.Q"), sjis("問1\r\n"));
    // On a file system that tells case apart, a second set could otherwise stand beside the first.
    EXPECT_FALSE(fileExists("QUIZ.Q"));
}

// A work folder others may write, planted in a shared folder with an intent that would put
// its file over the set's questions, is told of and left alone; since it may be another
// user's import cut short, nothing is written beside it.
TEST_F(ImportOptionsTest, LeavesAWorkFolderOthersMayWriteAndSaysSo) {
    writeQuestionSet("QUIZ", numberedRows("旧", 3));
    const std::string questions = readFile("QUIZ.Q");
    const std::string work = ".pekemaru-set-plant0";
    std::filesystem::create_directories(work + "/new");
    // The file the planted intent asks to have moved over QUIZ.Q.
    writeFile(work + "/new/EVIL", "planted\r\n");
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes, at which a plain literal would end. The text is split into
    // pieces because \0 followed directly by the digit 1 or 0 would be read as one longer octal
    // escape.
    writeFile(work + "/intent",
              "pekemaru file group commit 1\0"
              "1\0EVIL\0QUIZ.Q\0"
              "0\0end\0"s);
    // Set by chmod because the mode of a newly made folder is cut down by the umask, which would
    // take away the write permission for others that this test is about.
    ASSERT_EQ(::chmod(work.c_str(), 0777), 0);
    writeFile("new.csv", csvRow("問1", "1"));
    // The import is of another set, OTHER, and is refused all the same: the work folder stops
    // imports into the whole folder, not just into QUIZ.
    EXPECT_EQ(import({"new.csv", "OTHER"}), exitProblems) << out.str();
    EXPECT_NE(out.str().find("./" + work + ": warning: this work folder of an import is another"),
              std::string::npos)
        << out.str();
    // Shows that the intent was not carried out; the next check shows that the folder was not
    // cleared away either.
    EXPECT_EQ(readFile("QUIZ.Q"), questions);
    EXPECT_EQ(readFile(work + "/new/EVIL"), "planted\r\n");
    EXPECT_FALSE(fileExists("OTHER.Q"));
}

// What is named as the table but is no file is refused at once, unread: a pipe without a
// writer would hold the import in its open, a device would be read to the size limit.
TEST_F(ImportOptionsTest, RefusesAPipeOrADeviceWithoutWaiting) {
    ASSERT_EQ(::mkfifo("pipe.csv", 0644), 0);
    // A link, so the refusal has to go by what the name leads to and not by the link itself.
    std::filesystem::create_symlink("/dev/zero", "zero.csv");
    std::filesystem::create_directory("folder.csv");
    struct Case {
        const char* table;
        const char* reason;
    };
    for (const Case& c : {Case{"pipe.csv", "the table is not a file but a pipe"},
                          Case{"zero.csv", "the table is not a file but a pipe"},
                          Case{"folder.csv", "the table cannot be read: Is a directory"}}) {
        SCOPED_TRACE(c.table);
        // The report stays in the child's memory, so the child judges it there and passes on the
        // verdict: 0 when both the status and the reason are right, 1 otherwise.
        const int result = runInChild([&] {
            ::alarm(10);  // a wait in the open ends the child instead of the test
            std::ostringstream report, usage;
            const int status =
                set_tool::runSetTool({"-C", ".", "import", c.table, "QUIZ"}, report, usage);
            return status == exitProblems && report.str().find(c.reason) != std::string::npos ? 0
                                                                                              : 1;
        });
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(fileExists("QUIZ.Q"));
    }
}

// A table with the same fault on each of thousands of lines: the first of each kind are
// told in full and the rest counted, so that the report (and the memory holding it) stays
// that of a few pages however many lines the hostile table has.
TEST_F(ImportOptionsTest, ToldTheFirstOfAKindAndCountsTheRest) {
    // `kind` is a piece of the message that appears once per problem, so counting it counts the
    // problems told in full.
    struct Case {
        const char* label;
        std::string line;
        const char* kind;
    };
    // Well above the 1000 that are listed, so the report must both list and count: 2500 - 1000 =
    // 1500.
    constexpr int lines = 2500;
    for (const Case& c : {Case{"a bad byte", "\xFF\n", "are neither UTF-8 nor code page 932"},
                          Case{"a stray quote", "a\"\n", "a quote inside a cell"},
                          Case{"a NUL", std::string("\0,,,,,,1\n", 9), "NUL byte"}}) {
        SCOPED_TRACE(c.label);
        std::string table;
        for (int i = 0; i < lines; ++i)
            table += c.line;
        writeFile("hostile.csv", table);
        // The stream belongs to the fixture and still holds the report of the case before, whose
        // lines would be searched too.
        out.str("");
        EXPECT_EQ(import({"hostile.csv", "QUIZ"}), exitProblems);
        const std::string report = out.str();
        std::size_t told = 0;
        // Steps one character past each hit; starting again at the hit itself would find it for
        // ever.
        for (std::size_t at = report.find(c.kind); at != std::string::npos;
             at = report.find(c.kind, at + 1)) {
            ++told;
        }
        EXPECT_EQ(told, 1000u);
        EXPECT_NE(report.find("... and 1500 more problems of the kinds above, not listed"),
                  std::string::npos)
            << report.substr(report.size() - std::min<std::size_t>(report.size(), 400));
        // Cutting the report short must not turn the faults into a success: nothing is written.
        EXPECT_FALSE(fileExists("QUIZ.Q"));
    }
}

// For scripts: one JSON object per problem, each with its row and column, and the outcome.
TEST_F(ImportOptionsTest, ReportsAsJsonOneObjectPerProblem) {
    // Row 1 is good and rows 2 to 6 have one fault each, so there must be five problem objects, in
    // the order of the rows, and one summary.
    writeFile("five.csv", csvRow("問1", "1") + csvRow("問2", "6") +
                              "問3,1. 𠮷,2. い,3. う,4. え,5. お,1\r\n" +
                              csvRow(std::string(61, 'x'), "1") + csvRow("問\"5\"", "1") +
                              csvRow(std::string("問\0六", 7), "1"));
    EXPECT_EQ(import({"--format=json", "five.csv", "QUIZ"}), exitProblems);
    std::vector<std::string> lines;
    std::istringstream report(out.str());
    for (std::string line; std::getline(report, line);)
        lines.push_back(line);
    // Just the beginnings are compared: severity, code, place, row and column are fixed for
    // scripts, while the wording that follows in "text" is checked in part or not at all.
    const std::vector<std::string> starts = {
        R"({"severity":"error","code":"bad-answer","place":"five.csv: row 2, column 7","row":2,"column":7,"text":"the answer is \"6\": )",
        R"({"severity":"error","code":"not-in-cp932","place":"five.csv: row 3, column 2","row":3,"column":2,"text":"the character \"𠮷\" )",
        R"({"severity":"error","code":"too-wide","place":"five.csv: row 4, column 1","row":4,"column":1,"text":"the question is 61 cells wide)",
        R"({"severity":"error","code":"stray-quote","place":"five.csv: row 5, column 1","row":5,"column":1,"text":")",
        R"({"severity":"error","code":"nul-in-cell","place":"five.csv: row 6, column 1","row":6,"column":1,"text":")",
        R"({"summary":"QUIZ: nothing written"})"};
    // Asserted, not merely expected, because the loop below uses one index for both vectors.
    ASSERT_EQ(lines.size(), starts.size()) << out.str();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with(starts[i])) << lines[i];
        // The last member of each object is a string, so a complete line ends with its closing
        // quote and brace. This catches an object cut off or spread over two lines.
        EXPECT_TRUE(lines[i].ends_with("\"}")) << lines[i];
    }
}

TEST(RoundTrip, ImportExportImportGivesTheSameBytes) {
    ScratchDirectory directory;
    // Characters whose code page 932 codes are easily mixed up, quotes, commas, spaces.
    writeFile("first.csv", "問題,1,2,3,4,5,正解\r\n" +
                               csvRow("\"～－￢‖①髙ｶﾀｶﾅ, \"\"引用\"\"\"", "5") +
                               csvRow(" 前後に空白 ", "1") + csvRow("ABC", "3"));
    std::ostringstream out, err;
    ASSERT_EQ(set_tool::runSetTool({"-C", ".", "import", "first.csv", "ONE"}, out, err), exitFine)
        << out.str();
    ASSERT_EQ(set_tool::runSetTool({"-C", ".", "export", "ONE", "exported.csv"}, out, err),
              exitFine)
        << out.str();
    // The exported table begins with the UTF-8 byte-order mark, so the second import also shows
    // that import skips it; kept, it would end up in the first cell.
    EXPECT_TRUE(readFile("exported.csv").starts_with("\xEF\xBB\xBF"));
    ASSERT_EQ(set_tool::runSetTool({"-C", ".", "import", "exported.csv", "TWO"}, out, err),
              exitFine)
        << out.str();
    // Compares the files and not the tables, so a character that changed its code on the way
    // through UTF-8 is noticed.
    for (const char* ext : {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"}) {
        EXPECT_EQ(readFile(std::string("TWO") + ext), readFile(std::string("ONE") + ext)) << ext;
    }
}

TEST(Export, WarnsOfACodeThatImportWritesDifferently) {
    ScratchDirectory directory;
    // 0xED40 is one of the characters with two codes; import writes the standard 0xFA5C.
    // The table is written all the same: the exit status says so.
    writeQuestionSet("HAND", {row("問1", "1"), row("問2", "2")});
    // Replaces just the questions file of a complete set. It keeps two lines, matching the two
    // rows of the other files, so that the odd code is the one thing out of the ordinary.
    writeFile("HAND.Q", sjis("問1") + "\r\n" + sjis("問") + "\xED\x40\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(set_tool::runSetTool({"-C", ".", "export", "HAND", "hand.csv"}, out, err), exitFine);
    // The exported table starts with a header row, so the second question stands in row 3.
    EXPECT_NE(out.str().find("hand.csv: row 3, column 1: warning: "), std::string::npos)
        << out.str();
    EXPECT_TRUE(fileExists("hand.csv"));
}

// Onto what is not a regular file the table is written into the node, which stays.
TEST(Export, WritesIntoAPipeOrADeviceWithoutReplacingIt) {
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("出", 3));
    std::ostringstream out, err;
    ASSERT_EQ(set_tool::runSetTool({"-C", ".", "export", "QUIZ", "file.csv"}, out, err), exitFine);
    // What a regular export writes, kept to compare with what comes out of the pipe.
    const std::string table = readFile("file.csv");

    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    // Both ends held here, so the export neither waits for a reader nor blocks on a full pipe.
    const int pipe = ::open("pipe", O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    EXPECT_EQ(set_tool::runSetTool({"-C", ".", "export", "--force", "QUIZ", "pipe"}, out, err),
              exitFine)
        << out.str();
    // One byte longer than the table, so that output going on after its end would show up in the
    // comparison.
    std::string got(table.size() + 1, '\0');
    // The pipe was opened non-blocking, so an export that wrote nothing gives -1 here instead of a
    // wait; the comparison below then sees an empty string.
    const ssize_t read = ::read(pipe, got.data(), got.size());
    ::close(pipe);
    EXPECT_EQ(got.substr(0, read > 0 ? static_cast<std::size_t>(read) : 0), table);
    // symlink_status looks at the name itself, so a pipe replaced by a regular file or by a link
    // would fail here.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status("pipe")));

    std::filesystem::create_symlink("/dev/null", "nulldev");
    EXPECT_EQ(set_tool::runSetTool({"-C", ".", "export", "--force", "QUIZ", "nulldev"}, out, err),
              exitFine)
        << out.str();
    // The link has to survive as well: replacing the name by a new file would leave the device
    // alone but lose the link.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status("nulldev")));

    // Standard output, named "-" or by a link to /dev/stdout, a pipe or a file: the report
    // goes to standard error.
    std::filesystem::create_symlink("/dev/stdout", "output");
    // The program speaks the language of the locale; the test's own run speaks English.
    ASSERT_EQ(std::system(PEKEMARU_SET_PROGRAM " -C . export --force QUIZ file.csv >/dev/null"), 0);
    // The table in the language the program itself uses here, against which the four ways to
    // standard output are compared.
    const std::string programTable = readFile("file.csv");
    for (const char* command :
         {" -C . export QUIZ - | cat >got.csv 2>/dev/null", " -C . export QUIZ output >got.csv",
          " -C . export QUIZ output | cat >got.csv", " -C . export --force QUIZ output >got.csv"}) {
        SCOPED_TRACE(command);
        const std::string line = std::string(PEKEMARU_SET_PROGRAM) + command;
        // For the commands with a pipe the shell returns the status of cat, so there it is the
        // comparison of bytes that tells whether the export worked.
        EXPECT_EQ(std::system(line.c_str()), 0);
        EXPECT_EQ(readFile("got.csv"), programTable);
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status("output")));
    }
}

TEST(List, ShowsEachSetWhetherItLoadsAndTheCurrentOne) {
    ScratchDirectory directory;
    writeQuestionSet("GOOD", numberedRows("良", 4));
    writeQuestionSet("BROKEN", numberedRows("壊", 3));
    // One file less makes exactly one error, while the three questions can still be counted from
    // the questions file.
    std::filesystem::remove("BROKEN.S2");
    writeSetName("GOOD");
    std::ostringstream out, err;
    // One set that does not load is enough for the problem status, even though the current set is
    // fine.
    EXPECT_EQ(set_tool::runSetTool({"-C", ".", "list"}, out, err), exitProblems);
    // The whole report is compared, which also fixes the order by name, BROKEN before GOOD
    // although GOOD was written first, and the "*" in front of the current set.
    EXPECT_EQ(out.str(),
              "sets in .:\n"
              "  BROKEN  3 questions, does not load, 1 error(s), 0 warning(s)\n"
              "* GOOD  4 questions, loads, 0 error(s), 0 warning(s)\n"
              "* the current set (FILENAME.DAT): GOOD\n");
}

}  // namespace
}  // namespace pekemaru::testing

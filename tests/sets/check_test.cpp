// pekemaru-set check on small broken sets: every problem with its file, line and kind;
// and every set that check passes loads in the game, every set the game refuses fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>

#include "game_fixture.h"
#include "game_harness.h"
#include "sets/set_check.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;
using sets::Severity;

// An error is what has to accompany a refusal by the game: the test lets no refused set pass with
// zero errors. A warning alone promises that the set still loads.
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// File indexes as the check reports them.
enum File { Q, S1, S2, S3, S4, S5, A, NO, None = -1 };

struct Expected {
    Severity severity;
    std::string code;
    int file;
    int line;
    // Compares all four fields, so a finding with the right code but the wrong severity or line
    // fails the case.
    bool operator==(const Expected&) const = default;
};
// GoogleTest prints both lists through this when they differ; it has to stay in the namespace of
// Expected to be found.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << (e.severity == E ? "error " : "warning ") << e.code << " file " << e.file
               << " line " << e.line;
}

struct CheckCase {
    std::string label;
    std::function<void()> damage;  // applied to a good set of 5 rows named QUIZ
    // The complete list, in any order, as the test sorts both sides. Empty means that not even a
    // warning may appear.
    std::vector<Expected> expected;
};
// Names the case in GoogleTest's output, where a struct holding a std::function would otherwise
// appear as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.label;
}

void replaceLine(const std::string& name, int line, std::string_view bytes) {
    std::string text = readFile(name);
    std::size_t start = 0;
    for (int i = 1; i < line; ++i)
        start = text.find("\r\n", start) + 2;
    text.replace(start, text.find("\r\n", start) - start, bytes);
    writeFile(name, text);
}

void removeLastLine(const std::string& name) {
    std::string bytes = readFile(name);
    // The final CR LF starts at size - 2, so searching back from size - 3 finds the one before it.
    // "a\r\nbc\r\n" has 7 bytes: the search from 4 finds 1, and erasing from 3 leaves "a\r\n". The
    // file needs at least two lines.
    bytes.erase(bytes.rfind("\r\n", bytes.size() - 3) + 2);
    writeFile(name, bytes);
}

std::string repeated(std::string_view unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Building the list touches no files: each damage function runs later, inside its own test, after
// the good set has been written.
std::vector<CheckCase> checkCases() {
    std::vector<CheckCase> cases = {
        {"a good set", [] {}, {}},
        {"100 questions", [] { writeQuestionSet("QUIZ", numberedRows("百", 100)); }, {}},
        {"file names in lower case, as the game finds them",
         [] {
             for (const char* ext : {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"}) {
                 std::string lower = std::string("quiz") + ext;
                 std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                 fs::rename(std::string("QUIZ") + ext, lower);
             }
         },
         {}},
        {"101 questions",
         [] { writeQuestionSet("QUIZ", numberedRows("百一", 101)); },
         {{E, "too-many-questions", Q, 101}}},
        {"a shorter choice file", [] { removeLastLine("QUIZ.S3"); }, {{E, "short-file", S3, 5}}},
        {"a shorter answer file", [] { removeLastLine("QUIZ.A"); }, {{E, "short-file", A, 5}}},
        {"a longer choice file",
         [] { writeFile("QUIZ.S2", readFile("QUIZ.S2") + "2. extra\r\n"); },
         {{W, "long-file", S2, 6}}},
        {"an empty line at the end of the question file",
         [] { writeFile("QUIZ.Q", readFile("QUIZ.Q") + "\r\n"); },
         {{E, "short-file", S1, 6},
          {E, "short-file", S2, 6},
          {E, "short-file", S3, 6},
          {E, "short-file", S4, 6},
          {E, "short-file", S5, 6},
          {E, "short-file", A, 6}}},
        {"a one-byte last line without a line end",
         [] { writeFile("QUIZ.Q", readFile("QUIZ.Q") + "X"); },
         {{W, "last-line-skipped", Q, 6}}},
        {"a last line without a line end that the game reads",
         [] {
             // All seven row files lose their last CR LF together, so they still agree on the
             // number of rows.
             for (const char* ext : {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A"}) {
                 std::string bytes = readFile(std::string("QUIZ") + ext);
                 writeFile(std::string("QUIZ") + ext, bytes.substr(0, bytes.size() - 2));
             }
         },
         {}},
        {"an empty count file", [] { writeFile("QUIZ.NO", ""); }, {{E, "count-empty", NO, 1}}},
        {"a count that is not a number",
         [] { writeFile("QUIZ.NO", "five\r\n"); },
         {{E, "count-not-number", NO, 1}}},
        {"a count of 0", [] { writeFile("QUIZ.NO", "0\r\n"); }, {{E, "count-not-positive", NO, 1}}},
        {"a count of -1",
         [] { writeFile("QUIZ.NO", "-1\r\n"); },
         {{E, "count-not-positive", NO, 1}}},
        {"a count above the questions loaded",
         [] { writeFile("QUIZ.NO", "6\r\n"); },
         {{E, "count-too-large", NO, 1}}},
        {"a count with a fraction",
         [] { writeFile("QUIZ.NO", "4.5\r\n"); },
         {{W, "count-not-whole", NO, 1}}},
        {"a count too large for a real",
         [] { writeFile("QUIZ.NO", "1D300\r\n"); },
         {{E, "count-overflow", NO, 1}}},
        {"a count below the questions",
         [] { writeFile("QUIZ.NO", "3\r\n"); },
         {{W, "count-below-rows", NO, 1}}},
        {"answers with a space, in full width, empty, out of range",
         [] {
             // Each of the four bad answers gets its own finding; row 5 keeps its good answer and
             // adds none.
             replaceLine("QUIZ.A", 1, "1 ");
             replaceLine("QUIZ.A", 2, sjis("２"));
             replaceLine("QUIZ.A", 3, "");
             replaceLine("QUIZ.A", 4, "6");
         },
         {{E, "bad-answer", A, 1},
          {E, "bad-answer", A, 2},
          {E, "bad-answer", A, 3},
          {E, "bad-answer", A, 4}}},
        {"a question file saved in UTF-8",
         [] {
             std::string lines;
             for (const QuestionRow& row : numberedRows("読込", 5))
                 lines += row.question + "\r\n";
             writeFile("QUIZ.Q", lines);
         },
         {{E, "utf8-file", Q, 1}}},
        {"bytes that are not code page 932",
         [] { replaceLine("QUIZ.S1", 2, "1. \xFF\xFE"); },
         {{E, "invalid-cp932", S1, 2}}},
        {"LF line ends",
         [] {
             std::string bytes = readFile("QUIZ.S4");
             std::erase(bytes, '\r');
             writeFile("QUIZ.S4", bytes);
         },
         {{E, "lf-line-ends", S4, 1}, {E, "short-file", S4, 2}}},
        {"a question of 60 cells and choices of 55 fit",
         [] {
             // 30 characters of two cells each make exactly 60; the choice below has 3 + 52 = 55.
             replaceLine("QUIZ.Q", 1, repeated(sjis("問"), 30));
             replaceLine("QUIZ.S1", 1, "1. " + repeated("x", 52));
         },
         {}},
        {"a question of 61 cells and a choice of 56 do not",
         [] {
             // One cell over each limit: 60 + 1 = 61 here, and 2 + 27 * 2 = 56 for the choice.
             replaceLine("QUIZ.Q", 2, repeated(sjis("問"), 30) + "?");
             replaceLine("QUIZ.S5", 3, "5." + repeated(sjis("長"), 27));
         },
         {{E, "too-wide", Q, 2}, {E, "too-wide", S5, 3}}},
        {"a tab that widens a choice past the edge",
         [] { replaceLine("QUIZ.S2", 4, "2.\t" + repeated("x", 50)); },
         {{E, "too-wide", S2, 4}}},
        {"a control character and an empty choice",
         [] {
             replaceLine("QUIZ.Q", 3, "Q\aQ");
             // The emptied line keeps its CR LF, so the file still has five rows and is not
             // reported as short.
             replaceLine("QUIZ.S3", 5, "");
         },
         {{W, "control-character", Q, 3}, {W, "empty-text", S3, 5}}},
        {"choices without their numbers",
         [] {
             std::string lines;
             // Five lines match the five questions, so the missing numbers are the only finding.
             for (int i = 0; i < 5; ++i)
                 lines += sjis("選択肢") + "\r\n";
             writeFile("QUIZ.S5", lines);
         },
         {{W, "unnumbered-choices", S5, 0}}},
    };
    // Must keep the order of the File enum, since the index becomes the expected file: ".S2" is at
    // 2, the value of S2.
    const char* extensions[] = {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"};
    for (int i = 0; i < 8; ++i) {
        // A std::string that the lambda captures by value, because it runs long after this loop
        // has ended.
        const std::string ext = extensions[i];
        cases.push_back(
            {"missing " + ext, [ext] { fs::remove("QUIZ" + ext); }, {{E, "missing-file", i, 0}}});
    }
    return cases;
}

class CheckTest : public GameTest, public ::testing::WithParamInterface<CheckCase> {};

// Runs the checker and then the real game on the same damaged set, so that an expectation in the
// table cannot drift from what the game does.
TEST_P(CheckTest, FindsEachProblemAndAgreesWithTheGame) {
    const CheckCase& c = GetParam();
    writeQuestionSet("QUIZ", numberedRows("読込", 5));
    c.damage();

    const sets::CheckResult result = sets::checkSet("QUIZ");
    std::vector<Expected> found;
    for (const sets::Problem& p : result.findings.problems()) {
        found.push_back({p.severity, p.code, p.file, p.line});
    }
    // Severity is not part of the order, so two findings alike in file, line and code could end up
    // either way round.
    auto order = [](const Expected& a, const Expected& b) {
        return std::tie(a.file, a.line, a.code) < std::tie(b.file, b.line, b.code);
    };
    std::vector<Expected> expected = c.expected;
    std::sort(found.begin(), found.end(), order);
    std::sort(expected.begin(), expected.end(), order);
    EXPECT_EQ(found, expected);

    // The game on the same set: does it reach the first question?
    writeSetName("QUIZ");
    bool loaded = false;
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    // Waits for either outcome, so that a refused set also completes the script; the action then
    // asks which of the two screens it was.
    player.when(
        "question 1 or set-name entry",
        [](HeadlessPlatform& p) { return questionWaiting(p, 1) || setNameEntryShown(p); },
        [&loaded](HeadlessPlatform& p) { loaded = questionWaiting(p, 1); });
    // Holds for refused sets too: a refusal leads back to entering a set name and must not make
    // the run fail.
    EXPECT_EQ(run(), 0);
    expectFinished();
    if (result.findings.errors() == 0) {
        EXPECT_TRUE(loaded) << "check passed a set the game refuses";
    }
    if (!loaded) {
        EXPECT_GT(result.findings.errors(), 0) << "the game refuses it";
    }
    // Stricter than the two checks above, which let a set with errors load: the checker's own
    // verdict on loading must match the game both ways.
    EXPECT_EQ(result.set.loads, loaded);
}

// The tests are numbered by position in the list, so a case inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Sets, CheckTest, ::testing::ValuesIn(checkCases()));

}  // namespace
}  // namespace pekemaru::testing

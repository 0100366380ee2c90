#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pekemaru::set_tool {

// Error: the game would refuse the set or show something broken. Warning: the set plays,
// but not as its author is likely to expect.
enum class Severity { Error, Warning };

// How reports are written: lines of text for people ("place: error: text"), or one JSON
// object per line for scripts.
enum class ReportFormat { Text, Json };
void setReportFormat(ReportFormat format);
ReportFormat reportFormat();

// A line of a report that is not a problem (what was done, a hint): the text itself, or
// {"summary": text} in JSON.
void printSummary(std::ostream& out, const std::string& text);

// One problem. `file` is the index of the set file it concerns (0 question, 1 to 5 the
// choices, 6 answer, 7 count; -1 none) and `line` its line (0: the whole file); `where`
// is the place as printed, filled in by whoever knows how to name it (file and line, or
// the table's row and column). `code` names the kind of problem for tests and scripts.
struct Problem {
    Severity severity = Severity::Error;
    const char* code = "";
    int file = -1;
    int line = 0;
    std::string where;
    std::string text;
    int row = 0;     // the table's row, for putting a table's problems in order (0: none)
    int column = 0;  // the table's column from 1 (0: the whole row or none)
};

// Of each kind (code), the first keptPerCode problems are kept in full and the rest only
// counted: a hostile table with a fault on each of its million lines costs no more than
// a few kinds' worth, and a set of 100 questions (eight files of at most a hundred-odd
// lines) is always told whole.
inline constexpr int keptPerCode = 1000;

class Findings {
  public:
    void add(Severity severity, const char* code, int file, int line, std::string text);
    void error(const char* code, std::string where, std::string text, int row = 0, int column = 0);
    void warning(const char* code, std::string where, std::string text, int row = 0,
                 int column = 0);
    void append(const Findings& other);

    // Counted with those beyond keptPerCode.
    int errors() const;
    int warnings() const;
    // The problems counted but not kept.
    int omitted() const { return omittedErrors_ + omittedWarnings_; }
    bool empty() const { return problems_.empty() && omitted() == 0; }
    std::vector<Problem>& problems() { return problems_; }
    const std::vector<Problem>& problems() const { return problems_; }

    // Puts the problems in the order of their rows, those of the whole table first.
    void sortByRow();

    // One line per problem: "place: error: text", and one for those not kept; in JSON one
    // object per problem ({"severity", "code", "place", "row", "column", "line", "text"}, the
    // numbers only where known, "line" only for a set's files) and {"code": "not-listed", "count",
    // "text"}.
    void print(std::ostream& out) const;

  private:
    void keep(Problem problem);

    std::vector<Problem> problems_;
    std::map<std::string, int, std::less<>> perCode_;
    int omittedErrors_ = 0;
    int omittedWarnings_ = 0;
};

}  // namespace pekemaru::set_tool

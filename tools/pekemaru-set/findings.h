#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pekemaru::set_tool {

// Error: the game would refuse the set or show something broken. Warning: the set plays,
// but not as its author is likely to expect.
enum class Severity { Error, Warning };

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
    int row = 0;  // the table's row, for putting a table's problems in order (0: none)
};

class Findings {
  public:
    void add(Severity severity, const char* code, int file, int line, std::string text);
    void error(const char* code, std::string where, std::string text, int row = 0);
    void warning(const char* code, std::string where, std::string text, int row = 0);
    void append(const Findings& other);

    int errors() const;
    int warnings() const;
    bool empty() const { return problems_.empty(); }
    std::vector<Problem>& problems() { return problems_; }
    const std::vector<Problem>& problems() const { return problems_; }

    // Puts the problems in the order of their rows, those of the whole table first.
    void sortByRow();

    // One line per problem: "place: error: text".
    void print(std::ostream& out) const;

  private:
    std::vector<Problem> problems_;
};

}  // namespace pekemaru::set_tool

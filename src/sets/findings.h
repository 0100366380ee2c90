#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sets/message.h"

namespace pekemaru::sets {

// Error: the game would refuse the set or show something broken. Warning: the set plays,
// but not as its author is likely to expect.
enum class Severity { Error, Warning };

// One problem, as values. `file` is the index of the set file it concerns (0 question, 1 to
// 5 the choices, 6 answer, 7 count; -1 none) and `line` its line (0: the whole file). `where`
// names what it concerns: the table (with `row` and `column`, from 1; 0 for none), a set's
// file ("FILE:LINE", filled in by placeInFiles) or an option. `code` names the kind of
// problem for tests, scripts and callers' wording; `message` is what to tell.
struct Problem {
    Severity severity = Severity::Error;
    const char* code = "";
    int file = -1;
    int line = 0;
    std::string where;
    Message message;
    int row = 0;
    int column = 0;
};

// Of each kind (code), the first keptPerCode problems are kept in full and the rest only
// counted: a hostile table with a fault on each of its million lines costs no more than
// a few kinds' worth, and a set of 100 questions (eight files of at most a hundred-odd
// lines) is always told whole.
inline constexpr int keptPerCode = 1000;

class Findings {
  public:
    void add(Severity severity, const char* code, int file, int line, Message message);
    void error(const char* code, std::string where, Message message, int row = 0, int column = 0);
    void warning(const char* code, std::string where, Message message, int row = 0, int column = 0);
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

  private:
    void keep(Problem problem);

    std::vector<Problem> problems_;
    std::map<std::string, int, std::less<>> perCode_;
    int omittedErrors_ = 0;
    int omittedWarnings_ = 0;
};

}  // namespace pekemaru::sets

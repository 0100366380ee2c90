/*
 * Collects the problems found in a set, keeping a limited number per code and only counting the
 * rest. The adding functions and append all go through keep, so the limit holds for merged lists
 * too, and the totals include what was left out.
 */
#include "sets/findings.h"

#include <algorithm>

namespace pekemaru::sets {

void Findings::keep(Problem problem) {
    auto at = perCode_.find(std::string_view(problem.code));
    if (at == perCode_.end()) at = perCode_.emplace(problem.code, 0).first;
    // The limit belongs to the code alone: errors and warnings under one code share it.
    if (at->second >= keptPerCode) {
        ++(problem.severity == Severity::Error ? omittedErrors_ : omittedWarnings_);
        return;
    }
    ++at->second;
    problems_.push_back(std::move(problem));
}

void Findings::add(Severity severity, const char* code, int file, int line, Message message) {
    keep({severity, code, file, line, {}, std::move(message)});
}

void Findings::error(const char* code, std::string where, Message message, int row, int column) {
    keep({Severity::Error, code, -1, 0, std::move(where), std::move(message), row, column});
}

void Findings::warning(const char* code, std::string where, Message message, int row, int column) {
    keep({Severity::Warning, code, -1, 0, std::move(where), std::move(message), row, column});
}

void Findings::sortByRow() {
    // Stable, so problems of the same row stay in the order they were found.
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const Problem& a, const Problem& b) { return a.row < b.row; });
}

void Findings::append(const Findings& other) {
    // If this list has room for two more of a code and the other brings five, two are kept and
    // three counted as omitted.
    for (const Problem& problem : other.problems_)
        keep(problem);
    omittedErrors_ += other.omittedErrors_;
    omittedWarnings_ += other.omittedWarnings_;
}

int Findings::errors() const {
    return omittedErrors_ +
           static_cast<int>(std::count_if(problems_.begin(), problems_.end(), [](const Problem& p) {
               return p.severity == Severity::Error;
           }));
}

int Findings::warnings() const {
    // With five kept, two of them errors, and one error and four warnings omitted, errors() is 3
    // and this gives 5 + 1 + 4 - 3 = 7.
    return static_cast<int>(problems_.size()) + omittedErrors_ + omittedWarnings_ - errors();
}

}  // namespace pekemaru::sets

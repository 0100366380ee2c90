/*
 * Keeps problems in one list, in the order they were reported, until they are sorted by row or
 * printed. A problem is stored either with a set file and line, to be given its place later, or
 * with a finished place.
 */
#include "findings.h"

#include <algorithm>

#include "messages.h"

namespace pekemaru::set_tool {

void Findings::add(Severity severity, const char* code, int file, int line, std::string text) {
    problems_.push_back({severity, code, file, line, {}, std::move(text)});
}

void Findings::error(const char* code, std::string where, std::string text, int row) {
    problems_.push_back({Severity::Error, code, -1, 0, std::move(where), std::move(text), row});
}

void Findings::warning(const char* code, std::string where, std::string text, int row) {
    problems_.push_back({Severity::Warning, code, -1, 0, std::move(where), std::move(text), row});
}

void Findings::sortByRow() {
    // The sort must be stable: problems of one row, and those of row 0, keep the order they were
    // reported in.
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const Problem& a, const Problem& b) { return a.row < b.row; });
}

void Findings::append(const Findings& other) {
    problems_.insert(problems_.end(), other.problems_.begin(), other.problems_.end());
}

int Findings::errors() const {
    return static_cast<int>(std::count_if(problems_.begin(), problems_.end(), [](const Problem& p) {
        return p.severity == Severity::Error;
    }));
}

int Findings::warnings() const {
    // Holds only while Severity has just two values.
    return static_cast<int>(problems_.size()) - errors();
}

void Findings::print(std::ostream& out) const {
    for (const Problem& problem : problems_) {
        const char* kind = problem.severity == Severity::Error ? tr("error") : tr("warning");
        out << problem.where << ": " << kind << ": " << problem.text << '\n';
    }
}

}  // namespace pekemaru::set_tool

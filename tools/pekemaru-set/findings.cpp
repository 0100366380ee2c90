/*
 * Collects the problems of a set or a table and prints them as text or as one JSON object per
 * line. Every problem enters through keep, which stores the first keptPerCode of each code and
 * merely counts the rest, so the totals stay exact while the memory per code stays bounded. The
 * chosen format is shared by the whole process and read at the moment of printing, so it has to be
 * set before the first report.
 */
#include "findings.h"

#include <algorithm>
#include <cstdio>

#include "messages.h"
#include "text_rules.h"

namespace pekemaru::set_tool {

namespace {

ReportFormat chosenFormat = ReportFormat::Text;

// A JSON string of UTF-8 text; a byte that is not UTF-8 (a file name's) becomes U+FFFD.
std::string jsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        std::size_t length = 1;
        if (byte >= 0x80) {
            length = 0;
            // The shortest valid prefix is exactly one character: the bytes E3 81 82 fail at
            // length 2 and pass at 3. If none is valid, length stays 0.
            for (std::size_t n = 2; n <= 4 && n <= text.size() && length == 0; ++n) {
                if (isUtf8(text.substr(0, n))) length = n;
            }
            if (length == 0) {
                json += "\uFFFD";
                // Only the one bad byte is given up, so readable text right after it survives.
                text.remove_prefix(1);
                continue;
            }
            json += text.substr(0, length);
        } else if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            json += escaped;
        } else {
            json += static_cast<char>(byte);
        }
        text.remove_prefix(length);
    }
    return json + "\"";
}

void printJson(std::ostream& out, const Problem& problem) {
    out << "{\"severity\":" << (problem.severity == Severity::Error ? "\"error\"" : "\"warning\"")
        << ",\"code\":" << jsonString(problem.code) << ",\"place\":" << jsonString(problem.where);
    if (problem.row > 0) out << ",\"row\":" << problem.row;
    if (problem.column > 0) out << ",\"column\":" << problem.column;
    // A table's problem is told by row and column, not by the line of the set made from it.
    if (problem.line > 0 && problem.row == 0) out << ",\"line\":" << problem.line;
    out << ",\"text\":" << jsonString(problem.text) << "}\n";
}

}  // namespace

void setReportFormat(ReportFormat format) {
    chosenFormat = format;
}

ReportFormat reportFormat() {
    return chosenFormat;
}

void printSummary(std::ostream& out, const std::string& text) {
    if (chosenFormat == ReportFormat::Json) {
        out << "{\"summary\":" << jsonString(text) << "}\n";
    } else {
        out << text << '\n';
    }
}

void Findings::keep(Problem problem) {
    // Codes are compared by their text, not their address, and errors and warnings under the same
    // code share one limit. The lookup by view needs the map's transparent comparison and builds
    // no string for a code already known.
    auto at = perCode_.find(std::string_view(problem.code));
    if (at == perCode_.end()) at = perCode_.emplace(problem.code, 0).first;
    if (at->second >= keptPerCode) {
        ++(problem.severity == Severity::Error ? omittedErrors_ : omittedWarnings_);
        return;
    }
    ++at->second;
    problems_.push_back(std::move(problem));
}

void Findings::add(Severity severity, const char* code, int file, int line, std::string text) {
    // The place stays empty here and must be filled in from file and line before printing.
    keep({severity, code, file, line, {}, std::move(text)});
}

void Findings::error(const char* code, std::string where, std::string text, int row, int column) {
    keep({Severity::Error, code, -1, 0, std::move(where), std::move(text), row, column});
}

void Findings::warning(const char* code, std::string where, std::string text, int row, int column) {
    keep({Severity::Warning, code, -1, 0, std::move(where), std::move(text), row, column});
}

void Findings::sortByRow() {
    // The sort must be stable so that several problems of one row keep the order in which they
    // were found.
    std::stable_sort(problems_.begin(), problems_.end(),
                     [](const Problem& a, const Problem& b) { return a.row < b.row; });
}

void Findings::append(const Findings& other) {
    // Problems pass through keep again, so the limit holds for the sum: 600 and 600 of one code
    // leave 1000 kept and 200 counted. The other object must not be this one, as keep grows the
    // vector being walked.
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
    // All problems less the errors. With 5 kept, 2 of them errors, and 3 errors and 1 warning
    // omitted, errors() is 5 and this gives 5 + 3 + 1 - 5 = 4.
    return static_cast<int>(problems_.size()) + omittedErrors_ + omittedWarnings_ - errors();
}

void Findings::print(std::ostream& out) const {
    if (chosenFormat == ReportFormat::Json) {
        for (const Problem& problem : problems_)
            printJson(out, problem);
        if (omitted() > 0) {
            // This object carries no severity, because the count mixes omitted errors and
            // warnings.
            out << "{\"code\":\"not-listed\",\"count\":" << omitted() << ",\"text\":"
                << jsonString(format(tr("... and %d more problems of the kinds above, not "
                                        "listed: mend those listed and check again"),
                                     omitted()))
                << "}\n";
        }
        return;
    }
    for (const Problem& problem : problems_) {
        const char* kind = problem.severity == Severity::Error ? tr("error") : tr("warning");
        out << problem.where << ": " << kind << ": " << problem.text << '\n';
    }
    if (omitted() > 0) {
        out << format(tr("... and %d more problems of the kinds above, not listed: mend those "
                         "listed and check again"),
                      omitted())
            << '\n';
    }
}

}  // namespace pekemaru::set_tool

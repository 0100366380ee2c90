/*
 * Writes findings, preview rows and summary lines, either as text for people or as one JSON object
 * per line. A single setting, chosenFormat, is shared by the print functions, so setReportFormat
 * has to be called before the first of them. The JSON is put together by hand: texts are
 * translated or converted to UTF-8 first and then passed through jsonString, which adds the quotes
 * and escapes.
 */
#include "report.h"

#include <cstdio>

#include "messages.h"
#include "platform/codepage/cp932.h"
#include "sets/text_rules.h"

namespace pekemaru::set_tool {

namespace {

ReportFormat chosenFormat = ReportFormat::Text;

}  // namespace

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        std::size_t length = 1;
        // Tries prefixes of 2, 3 and 4 bytes until one is valid UTF-8. For E3 81 82 two bytes fail
        // and three succeed, so `length` becomes 3 and the character is copied unchanged; 0 means
        // that none fitted.
        if (byte >= 0x80) {
            length = 0;
            for (std::size_t n = 2; n <= 4 && n <= text.size() && length == 0; ++n) {
                if (isUtf8(text.substr(0, n))) length = n;
            }
            if (length == 0) {
                json += "\\uFFFD";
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

namespace {

void printJson(std::ostream& out, const Problem& problem) {
    out << "{\"severity\":" << (problem.severity == Severity::Error ? "\"error\"" : "\"warning\"")
        << ",\"code\":" << jsonString(problem.code)
        << ",\"place\":" << jsonString(placeOf(problem));
    // Rows, columns and lines count from 1; 0 means not known, and the key is then left out.
    if (problem.row > 0) out << ",\"row\":" << problem.row;
    if (problem.column > 0) out << ",\"column\":" << problem.column;
    // A table's problem is told by row and column, not by the line of the set made from it.
    if (problem.line > 0 && problem.row == 0) out << ",\"line\":" << problem.line;
    out << ",\"text\":" << jsonString(wording(problem.message)) << "}\n";
}

std::string notListed(int count) {
    return format(tr("... and %d more problems of the kinds above, not listed: mend those "
                     "listed and check again"),
                  count);
}

}  // namespace

std::string wording(const Message& message) {
    // The rules' messages carry untranslated ids; the lookup is passed in and happens here, when
    // the message is worded.
    return word(message, [](const char* id) { return tr(id); });
}

std::string placeOf(const Problem& problem) {
    // Without a row the place stands alone, and a column is not told either. With row 3 and column
    // 2 of t.csv the result is "t.csv: row 3, column 2".
    if (problem.row <= 0) return problem.where;
    if (problem.column > 0) {
        return format(tr("%1$s: row %2$d, column %3$d"), problem.where.c_str(), problem.row,
                      problem.column);
    }
    return format(tr("%1$s: row %2$d"), problem.where.c_str(), problem.row);
}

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

void printPreview(const std::vector<PreviewRow>& rows, std::ostream& out) {
    // Callers may ask for a preview in either format; as text it prints nothing.
    if (chosenFormat != ReportFormat::Json) return;
    for (const PreviewRow& row : rows) {
        out << "{\"preview\":{\"row\":" << row.row
            << ",\"question\":" << jsonString(platform::cp932ToUtf8(row.texts[0]))
            << ",\"choices\":[";
        for (int c = 1; c <= 5; ++c) {
            out << (c > 1 ? "," : "")
                << jsonString(platform::cp932ToUtf8(row.texts[static_cast<std::size_t>(c)]));
        }
        // Written without quotes, as a JSON number, so the row must hold plain digits here or the
        // whole line stops being valid JSON.
        out << "],\"answer\":" << row.texts[answerFileIndex] << "}}\n";
    }
}

void printFindings(const Findings& findings, std::ostream& out) {
    const int omitted = findings.omitted();
    if (chosenFormat == ReportFormat::Json) {
        for (const Problem& problem : findings.problems())
            printJson(out, problem);
        if (omitted > 0) {
            out << "{\"code\":\"not-listed\",\"count\":" << omitted
                << ",\"text\":" << jsonString(notListed(omitted)) << "}\n";
        }
        return;
    }
    for (const Problem& problem : findings.problems()) {
        const char* kind = problem.severity == Severity::Error ? tr("error") : tr("warning");
        out << placeOf(problem) << ": " << kind << ": " << wording(problem.message) << '\n';
    }
    // Tells that the list is incomplete; without it the problems shown would pass for all there
    // are.
    if (omitted > 0) out << notListed(omitted) << '\n';
}

}  // namespace pekemaru::set_tool

#pragma once

#include <ostream>
#include <string>

#include "sets/findings.h"
#include "sets/table_import.h"

// How pekemaru-set words and writes the set rules' findings, in the messages' language.
namespace pekemaru::set_tool {

using namespace pekemaru::sets;

// A text already worded (a system's error message) as a message.
inline Message verbatim(std::string text) {
    return Message{"%s", {std::move(text)}};
}

// A message of the rules in the tool's language.
std::string wording(const Message& message);

// Where a problem lies, for messages: the table's "TABLE: row N[, column C]", or its place
// as the rules name it.
std::string placeOf(const Problem& problem);

// How reports are written: lines of text for people ("place: error: text"), or one JSON
// object per line for scripts.
enum class ReportFormat { Text, Json };
void setReportFormat(ReportFormat format);
ReportFormat reportFormat();

// `text` (UTF-8) as a JSON string, quotes included; a byte that is not UTF-8 becomes U+FFFD.
std::string jsonString(std::string_view text);

// One line per problem, "place: error: text", and one for those not kept; in JSON one object
// per problem ({"severity", "code", "place", "row", "column", "line", "text"}, the numbers only
// where known, "line" only for a set's files) and {"code": "not-listed", "count", "text"}.
void printFindings(const Findings& findings, std::ostream& out);

// In JSON only, the questions as the set will hold them, one object each:
// {"preview": {"row", "question", "choices": [5 texts], "answer": 1 to 5}}.
void printPreview(const std::vector<PreviewRow>& rows, std::ostream& out);

// A line of a report that is not a problem (what was done, a hint): the text itself, or
// {"summary": text} in JSON.
void printSummary(std::ostream& out, const std::string& text);

}  // namespace pekemaru::set_tool

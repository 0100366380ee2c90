/*
 * Turns a lesson's standings into CSV text, derives a file name from the round's start time, and
 * writes bytes under a name in the current folder. The functions share no state: text and name
 * reach keepRoundResults as arguments, and on Busy nothing has been written, so the same call can
 * be made again.
 */
#include "classroom/round_results.h"

#include "files/file_group_commit.h"
#include "files/folder_lock.h"

namespace pekemaru::classroom {

namespace {

// A field in quotes. A text a spreadsheet would take for a formula (a student's name is
// typed by anyone) gets an apostrophe before it, which spreadsheets show as text.
std::string field(const std::string& text) {
    std::string out = "\"";
    // A name typed as =1+1 leaves as "'=1+1".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos) {
        out += '\'';
    }
    for (const char c : text) {
        // A quote inside a quoted CSV field is written twice, or it would end the field early.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string roundResultsCsv(const Lesson& lesson, Language language) {
    const auto text = [&](std::string_view key,
                          std::initializer_list<std::string_view> arguments = {}) {
        return lessonText(key, language, arguments);
    };
    std::string csv = "\xEF\xBB\xBF";
    std::string header = field(text("csv.name"));
    for (int q = 1; q <= 15; ++q) {
        const std::string number = std::to_string(q);
        header +=
            "," + field(text("csv.choice", {number})) + "," + field(text("csv.judged", {number}));
    }
    for (const char* key :
         {"csv.score", "csv.streak", "csv.multiplier", "csv.final", "csv.start", "csv.end"}) {
        header += "," + field(text(key));
    }
    csv += header + "\r\n";
    for (const Student* s : lesson.standings()) {
        if (!s->started) continue;  // never played in the round
        std::string row = field(s->name);
        // Questions count from 1, here as the index into answers; the header runs over the same
        // 15, which keeps titles and values in line.
        for (std::size_t q = 1; q <= 15; ++q) {
            const GivenAnswer& a = s->answers[q];
            row += "," + field(a.given ? std::to_string(a.given) : "") + "," +
                   field(a.outcome == 1   ? text("csv.right")
                         : a.outcome == 2 ? text("csv.wrong")
                                          : "");
        }
        row += "," + field(std::to_string(s->score)) + "," + field(std::to_string(s->streakBonus));
        // Until the student has finished, these two fields stay empty but are still written, so
        // the times after them keep their columns.
        row += "," + field(s->finished ? std::to_string(s->multiplier) : "");
        row += "," + field(s->finished ? std::to_string(s->finalScore) : "");
        row += "," + field(s->startTime) + "," + field(s->endTime);
        csv += row + "\r\n";
    }
    return csv;
}

std::string roundResultsName(const std::string& startTime) {
    std::string digits;
    for (const char c : startTime) {
        if (c >= '0' && c <= '9') digits += c;
    }
    // The name needs 8 digits for the day and 6 for the time; a start time with any other count,
    // such as an empty one, gives ROUND-00000000-000000.CSV.
    if (digits.size() != 14) digits = std::string(14, '0');
    return "ROUND-" + digits.substr(0, 8) + "-" + digits.substr(8) + ".CSV";
}

KeepOutcome keepRoundResults(const std::string& name, const std::string& bytes,
                             std::string& error) {
    FolderLock lock;
    if (!lock.tryTake()) return KeepOutcome::Busy;
    // A write that was cut short earlier is finished first, under the lock just taken, so the new
    // one does not begin in a half-changed folder.
    if (!finishInterruptedCommits(".", lock.exclusive())) {
        error = "an interrupted write of the folder could not be finished";
        return KeepOutcome::Failed;
    }
    FileGroupCommit writer(".", {{name, bytes}});
    if (writer.prepare() && writer.commit()) return KeepOutcome::Kept;
    error = writer.error();
    return KeepOutcome::Failed;
}

}  // namespace pekemaru::classroom

#pragma once

#include <string>

#include "classroom/lesson.h"
#include "classroom/lesson_texts.h"

namespace pekemaru::classroom {

// The round's results as a spreadsheet opens them: UTF-8 with a byte-order mark, CR LF
// line ends, every field quoted; one row per student in the order of the standings with
// the name, each question's choice and right or wrong, the score, the streak bonus, the
// multiplier, the final score and the start and end times.
std::string roundResultsCsv(const Lesson& lesson, Language language);

// The name the results of a round started at `startTime` ("YYYY-MM-DD HH:MM:SS") are kept
// under in the play folder: "ROUND-YYYYMMDD-HHMMSS.CSV".
std::string roundResultsName(const std::string& startTime);

// Writes `bytes` as `name` in the current folder (the play folder), whole or not at all,
// under the folder's lock. Busy when a game holds the lock now (try again shortly).
enum class KeepOutcome { Kept, Busy, Failed };
KeepOutcome keepRoundResults(const std::string& name, const std::string& bytes, std::string& error);

}  // namespace pekemaru::classroom

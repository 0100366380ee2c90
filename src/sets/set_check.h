#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/question_loading.h"
#include "sets/findings.h"

namespace pekemaru::sets {

// Indexes of the set files in the order the game opens them.
inline constexpr int questionFileIndex = 0;
inline constexpr int answerFileIndex = 6;
inline constexpr int countFileIndex = 7;
// The columns of a row: question, choice 1 to 5, answer.
inline constexpr int rowColumns = 7;
using SetRow = std::array<std::string, rowColumns>;

// What the game's loader made of a set.
struct LoadedSet {
    std::array<std::string, SetFileCount> files;  // the names the game opens (code page 932)
    bool loads = false;                           // the loader returned without an error
    std::vector<SetRow> rows;                     // rows 1 to loadedCount as loaded
    int questions = 0;  // lines of the question file, as the game's end test counts them
    float questionCount = 0;
};

struct CheckResult {
    LoadedSet set;
    Findings findings;  // with file and line; `where` still empty
};

// Loads the set NAME (code page 932, as typed at the game's set-name prompt) with the
// game's own loading code and reports every problem an author should hear of.
CheckResult checkSet(std::string_view name);

// Puts the problems in the order of the files and their lines, and fills in `where` of each
// as "FILE:LINE" (or "FILE" for the whole file).
void placeInFiles(Findings& findings, const LoadedSet& set);

}  // namespace pekemaru::sets

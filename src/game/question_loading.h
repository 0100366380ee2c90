#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace pekemaru {

class FileTable;

// How the reading of a set marks its statements: `line` starts numbered line n, `step`
// a further statement of the same line. The game runs them through RunControl; a tool
// that only wants the set's contents gives hooks that do nothing.
struct LoadStatements {
    std::function<void(std::uint16_t)> line;
    std::function<void()> step;
};

// The eight files of a set in the order the loader opens them: question, choices 1 to 5,
// answer, count.
inline constexpr int SetFileCount = 8;
std::array<std::string, SetFileCount> setFileNames(std::string_view setName);

// Gives `set` the eight file names of `setName`, as the title screen derives them.
void nameSetFiles(QuestionSet& set, std::string_view setName);

// [98]-[117] Opens the eight files named in `set` on channels 1 to 8, reads the count
// line and then the rows until the question file ends, and closes all channels. Every
// failure is a RunError raised from the statement that failed, with the channels left
// open and the rows read so far left in the tables.
void readQuestionSetFiles(FileTable& files, QuestionSet& set, const LoadStatements& statements);

}  // namespace pekemaru

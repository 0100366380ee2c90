#pragma once

#include <string>
#include <vector>

namespace pekemaru {

// Lines the program owes the user once it has ended, for standard error: a terminal
// backend has then given the terminal back, so they neither land on the game's screen
// nor vanish with it. The game adds them; the program's entry point writes them.
void addEndNotice(std::string line);
std::vector<std::string> takeEndNotices();

}  // namespace pekemaru

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/game_command.h"

// Going into the folder the game plays in.
namespace pekemaru::launch {

struct Entered {
    std::optional<int> exitStatus;   // set when the program must end here, with this status
    std::vector<std::string> notes;  // what to tell on standard error when the game has ended
};

// Makes the working directory the folder `command` names: FOLDER, which must exist; the
// per-user play folder, created and given the installed data it lacks; or the current
// directory. A failure is written to standard error at once, prefixed with `program`.
Entered enterPlayFolder(const GameCommand& command, std::string_view program);

}  // namespace pekemaru::launch

#pragma once

#include "runtime/services.h"

namespace pekemaru {

// The quiz game's routine from its first statement. It cycles through the opening screen,
// the title screen, set-name entry and games, and never returns: the program ends by the
// quit key, the window closing, a break or an error that is not trapped.
void runQuizGame(Services& services);

}  // namespace pekemaru

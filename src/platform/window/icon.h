#pragma once

#include <SDL.h>

namespace pekemaru::platform {

// Gives `window` the program's icon: a red circle and a blue cross on dark green,
// drawn here so that no image file is needed.
void setWindowIcon(SDL_Window* window);

}  // namespace pekemaru::platform

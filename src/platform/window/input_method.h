#pragma once

namespace pekemaru::platform {

// Whether SDL may take text from an input method over D-Bus (IBus or Fcitx), as SDL
// chooses one from the environment: Fcitx when SDL_IM_MODULE or XMODIFIERS name it, else
// IBus when its daemon can be reached (IBUS_ADDRESS, or the bus file of this display
// under the user's configuration). Such text arrives without anything on the X connection.
bool inputMethodOverDbus();

}  // namespace pekemaru::platform

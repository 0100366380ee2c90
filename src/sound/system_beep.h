#pragma once

#include "platform/platform.h"

namespace pekemaru {

// Sounds the alert (a short soft tone, or the terminal's bell) and returns at once.
void systemBeep(platform::Platform& platform);

}  // namespace pekemaru

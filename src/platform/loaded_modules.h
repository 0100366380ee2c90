#pragma once

#include <string>

#include "platform/audio/library.h"
#include "platform/window/library.h"

namespace pekemaru::platform {

// The window module; nullptr, with `failure` saying why, when it cannot be had.
const WindowLibrary* windowModule(std::string& failure);

// The audio module, as the backends' AudioSource; nullptr (no sound) when it cannot be
// had.
const AudioLibrary* audioModule();

}  // namespace pekemaru::platform

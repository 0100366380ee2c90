#pragma once

#include <string_view>

#include "platform/platform.h"

namespace pekemaru {

enum class StartupFailure {
    WindowKind,  // the console window's kind cannot be registered
    Other,       // the window cannot be made, or any other preparation failed
};

// How a message is shown before any backend exists (the platform layer's start-up
// message, which the program's start hands in: the runtime knows no backend).
using StartupMessage = void (*)(std::string_view title, std::string_view text);

// The message for a failure before the game starts: a message box titled `title` with
// the kind's text, then `reason`, the real cause in plain words (UTF-8), as one line on
// standard error. The box is the platform's, or `show`'s when there is no platform yet.
void reportStartupFailure(platform::Platform& platform, std::string_view title, StartupFailure kind,
                          std::string_view reason);
void reportStartupFailure(StartupMessage show, std::string_view title, StartupFailure kind,
                          std::string_view reason);

}  // namespace pekemaru

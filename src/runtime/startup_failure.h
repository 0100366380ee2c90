#pragma once

#include <string_view>

#include "platform/platform.h"

namespace pekemaru {

enum class StartupFailure {
    WindowKind,  // the console window's kind cannot be registered
    Other,       // the window cannot be made, or any other preparation failed
};

// The message for a failure before the game starts: a message box titled `title` with
// the kind's text (without a platform: the start-up message of the platform layer), then
// `reason`, the real cause in plain words (UTF-8), as one line on standard error.
void reportStartupFailure(platform::Platform* platform, std::string_view title, StartupFailure kind,
                          std::string_view reason);

}  // namespace pekemaru

#pragma once

#include <string_view>

#include "platform/platform.h"

namespace pekemaru {

enum class StartupFailure {
    WindowKind,  // the console window's kind cannot be registered
    Other,       // the window cannot be made, or any other preparation failed
};

// The message for a failure before the game starts: a message box titled `title` with
// the kind's text. Without a platform: the start-up message of the platform layer.
void reportStartupFailure(platform::Platform* platform, std::string_view title,
                          StartupFailure kind);

}  // namespace pekemaru

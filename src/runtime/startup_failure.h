#pragma once

#include <string_view>

#include "platform/platform.h"

namespace pekemaru {

enum class StartupFailure {
    WindowKind,   // the console window's kind cannot be registered
    OutOfMemory,  // memory ran out
    Other,        // the window cannot be made, or any other preparation failed
};

// How the platform layer tells of a failure before any backend exists, handed in by the
// program's start (the runtime knows no backend): a box with a text of the program's, or
// a box with the real cause, which it also writes on standard error.
struct StartupMessages {
    void (*text)(std::string_view title, std::string_view text);
    void (*reason)(std::string_view title, std::string_view utf8Reason);
};

// The message for a failure before the game starts, titled `title`; `reason` is the real
// cause in plain words (UTF-8). With a platform: a message box with the kind's text, then
// the reason as one line on standard error. Without one (no backend could be opened) the
// platform layer's start-up message, which tells the reason itself, in the box and on
// standard error alike, unless memory ran out.
void reportStartupFailure(platform::Platform& platform, std::string_view title, StartupFailure kind,
                          std::string_view reason);
void reportStartupFailure(const StartupMessages& messages, std::string_view title,
                          StartupFailure kind, std::string_view reason);

}  // namespace pekemaru

#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace pekemaru::platform {

// The window backend as the program loads it, the window module: SDL's video, the
// drawing and fontconfig are loaded only when a window is to be opened.
struct WindowLibrary {
    // The window backend of window/backend.h; nullptr, with `failure` saying why, when no
    // window can be opened. `reportCell`: the cell size and font on standard error.
    std::unique_ptr<Platform> (*open)(const std::string& utf8Title, bool reportCell,
                                      std::string& failure);
    // A message box for a failure before any backend exists; false when none was shown.
    bool (*showMessageBox)(const std::string& utf8Title, const std::string& utf8Text);
};

// The window module's entry point: it returns the module's library.
inline constexpr char windowModuleFile[] = "window.so";
inline constexpr char windowModuleEntry[] = "pekemaru_window_module";

// The displays the environment names, as "VARIABLE=value, ..."; empty when there is none,
// and then no window is tried (nor SDL's video started, nor the module loaded).
inline std::string namedDisplays() {
    std::string named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        if (!named.empty()) named += ", ";
        named += std::string(variable) + "=" + value;
    }
    return named;
}

inline constexpr char noDisplay[] = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";

}  // namespace pekemaru::platform

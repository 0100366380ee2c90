#include "runtime/startup_failure.h"

#include <cstdio>
#include <string>

#include "platform/open_platform.h"
#include "runtime/texts.h"

namespace pekemaru {

void reportStartupFailure(platform::Platform* platform, std::string_view title, StartupFailure kind,
                          std::string_view reason) {
    const std::string_view text = kind == StartupFailure::WindowKind
                                      ? runtime_texts::cannotOpenWindow
                                      : runtime_texts::outOfMemory;
    if (platform == nullptr && kind == StartupFailure::Other && !reason.empty()) {
        // A display without a surface, a missing font or terminal is no lack of memory.
        pekemaru::platform::showStartupReason(title, reason);
        return;
    }
    if (platform != nullptr) {
        platform->showMessage(title, text);
    } else {
        pekemaru::platform::showStartupMessage(title, text);
    }
    if (!reason.empty()) {
        const std::string line = std::string(reason) + "\n";
        std::fputs(line.c_str(), stderr);
    }
}

}  // namespace pekemaru

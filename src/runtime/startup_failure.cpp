#include "runtime/startup_failure.h"

#include "platform/open_platform.h"
#include "runtime/texts.h"

namespace pekemaru {

void reportStartupFailure(platform::Platform* platform, std::string_view title,
                          StartupFailure kind) {
    const std::string_view text = kind == StartupFailure::WindowKind
                                      ? runtime_texts::cannotOpenWindow
                                      : runtime_texts::outOfMemory;
    if (platform != nullptr) {
        platform->showMessage(title, text);
        return;
    }
    pekemaru::platform::showStartupMessage(title, text);
}

}  // namespace pekemaru

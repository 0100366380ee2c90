#include "runtime/startup_failure.h"

#include <iostream>

#include "platform/cp932.h"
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
    // Nothing to show a message with: standard error, in the terminal's UTF-8.
    std::cerr << platform::cp932ToUtf8(title) << ": " << platform::cp932ToUtf8(text) << '\n';
}

}  // namespace pekemaru

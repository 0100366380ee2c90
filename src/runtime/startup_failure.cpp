/*
 * Tells the player of a failure before the game starts, through the platform's message box or,
 * without a platform, through the functions handed in.
 */
#include "runtime/startup_failure.h"

#include <cstdio>
#include <string>

#include "runtime/texts.h"

namespace pekemaru {

namespace {

// Other shares the out-of-memory text, so only the reason tells the two apart.
std::string_view textOf(StartupFailure kind) {
    return kind == StartupFailure::WindowKind ? runtime_texts::cannotOpenWindow
                                              : runtime_texts::outOfMemory;
}

void tellReason(std::string_view reason) {
    if (reason.empty()) return;
    // The view need not end in a null character, which fputs requires, hence the copy.
    const std::string line = std::string(reason) + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

void reportStartupFailure(platform::Platform& platform, std::string_view title, StartupFailure kind,
                          std::string_view reason) {
    platform.showMessage(title, textOf(kind));
    tellReason(reason);
}

void reportStartupFailure(const StartupMessages& messages, std::string_view title,
                          StartupFailure kind, std::string_view reason) {
    if (kind == StartupFailure::Other && !reason.empty()) {
        // A display without a surface, a missing font or terminal is no lack of memory.
        messages.reason(title, reason);
        // The reason function also writes standard error, so going on would tell the cause twice.
        return;
    }
    messages.text(title, textOf(kind));
    tellReason(reason);
}

}  // namespace pekemaru

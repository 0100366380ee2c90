#include "runtime/startup_failure.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "runtime/texts.h"

namespace pekemaru {

namespace {

std::string_view textOf(StartupFailure kind) {
    return kind == StartupFailure::WindowKind ? runtime_texts::cannotOpenWindow
                                              : runtime_texts::outOfMemory;
}

void tellReason(std::string_view reason) {
    if (reason.empty()) return;
    const std::string line = std::string(reason) + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

void reportStartupFailure(platform::Platform& platform, std::string_view title, StartupFailure kind,
                          std::string_view reason) {
    platform.showMessage(title, textOf(kind));
    tellReason(reason);
}

void reportStartupFailure(StartupMessage show, std::string_view title, StartupFailure kind,
                          std::string_view reason) {
    show(title, textOf(kind));
    tellReason(reason);
}

}  // namespace pekemaru

#include <cstdio>
#include <string_view>

#include "base/installation.h"
#include "platform/codepage/cp932.h"
#include "platform/loaded_modules.h"
#include "platform/open_platform.h"

// What program start needs before any backend exists: the title, and a way to tell of a
// failure.
namespace pekemaru::platform {

namespace {

std::string baseName(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    return std::string(path.substr(0, path.find('.')));
}

}  // namespace

std::string programTitle(const char* argv0) {
    if (argv0 != nullptr) {
        std::string title = baseName(argv0);
        if (!title.empty()) return title;
    }
    std::string title = baseName(installation::programFile().string());
    if (!title.empty()) return title;
    return "pekemaru";
}

namespace {

// The box needs a display and the window module; without them standard error is all
// there is.
void showBox(const std::string& utf8Title, const std::string& utf8Text) {
    if (namedDisplays().empty()) return;
    std::string failure;
    if (const WindowLibrary* window = windowModule(failure))
        window->showMessageBox(utf8Title, utf8Text);
}

}  // namespace

void showStartupMessage(std::string_view title, std::string_view text) {
    const std::string utf8Title = cp932ToUtf8(title);
    const std::string utf8Text = cp932ToUtf8(text);
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
    showBox(utf8Title, utf8Text);
}

void showStartupReason(std::string_view title, std::string_view utf8Reason) {
    const std::string line = std::string(utf8Reason) + "\n";
    std::fputs(line.c_str(), stderr);
    showBox(cp932ToUtf8(title), std::string(utf8Reason));
}

}  // namespace pekemaru::platform

// The window module: the window backend with its drawing, SDL's video and fontconfig, and
// the SDL audio its sounds play on, loaded by the program only when a window is to be
// opened or a start-up message shown in a box.

#include <SDL.h>

#include "platform/module_abi.h"
#include "platform/window/backend.h"
#include "platform/window/library.h"

namespace {

using namespace pekemaru::platform;

std::unique_ptr<Platform> openWindow(const std::string& utf8Title, bool reportCell,
                                     std::string& failure) {
    WindowPlatform::Options options;
    options.title = utf8Title;
    options.reportCell = reportCell;
    return WindowPlatform::open(options, failure);
}

bool showMessageBox(const std::string& utf8Title, const std::string& utf8Text) {
    // On X11 this needs the core fonts or zenity; it fails at once when it has neither.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8Title.c_str(), utf8Text.c_str(),
                                    nullptr) == 0;
}

}  // namespace

extern "C" const char pekemaru_module_abi[] = PEKEMARU_MODULE_ABI;

// Of the one type every entry has, as the loader calls it; the table is a WindowLibrary.
extern "C" const void* pekemaru_window_module() {
    static const WindowLibrary library{openWindow, showMessageBox};
    return &library;
}

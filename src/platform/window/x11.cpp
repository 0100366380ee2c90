#include "platform/window/x11.h"

#include <SDL_syswm.h>
#include <poll.h>

namespace pekemaru::platform {

namespace {

constexpr int queuedAlready = 0;  // Xlib's QueuedAlready: count without reading

}  // namespace

X11Waiter::~X11Waiter() {
    if (library_ != nullptr) SDL_UnloadObject(library_);
}

bool X11Waiter::attach(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    // Xlib is loaded the way SDL loads it, so that nothing more is linked.
    library_ = SDL_LoadObject("libX11.so.6");
    if (library_ == nullptr) return false;
    using ConnectionNumber = int (*)(void*);
    const auto connectionNumber =
        reinterpret_cast<ConnectionNumber>(SDL_LoadFunction(library_, "XConnectionNumber"));
    eventsQueued_ =
        reinterpret_cast<int (*)(void*, int)>(SDL_LoadFunction(library_, "XEventsQueued"));
    if (connectionNumber == nullptr || eventsQueued_ == nullptr) return false;
    display_ = info.info.x11.display;
    fd_ = connectionNumber(display_);
    if (fd_ < 0) display_ = nullptr;
    return display_ != nullptr;
#else
    (void)window;
    return false;
#endif
}

bool X11Waiter::eventsQueued() const {
    return eventsQueued_(display_, queuedAlready) > 0;
}

bool X11Waiter::waitReadable(int ms) const {
    pollfd connection{fd_, POLLIN, 0};
    return poll(&connection, 1, ms) > 0;
}

}  // namespace pekemaru::platform

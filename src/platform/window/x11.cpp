#include "platform/window/x11.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace pekemaru::platform {

namespace {

constexpr int queuedAlready = 0;  // Xlib's QueuedAlready: count without reading

#if defined(SDL_VIDEO_DRIVER_X11)
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);

// Set from Xlib's callbacks, which run on the program's thread inside an Xlib call.
bool lost = false;
Window watched = None;  // the window, once attached
ErrorHandler previousErrorHandler = nullptr;

// A request on a window that no longer exists: the window was destroyed by someone else.
// Every other error goes on to Xlib's own handler, as before. Installed before SDL starts,
// this handler is the one SDL's passes errors on to, and the one SDL puts back when it
// closes its connections (with their last replies).
int onError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        // Another client's window that has gone (an input method server's, which Xlib
        // may still write to before it hears of the end) takes nothing of ours.
        if (watched != None && error->resourceid != watched) return 0;
        lost = true;
    }
    // Once the window is gone, SDL's requests about what belonged to it fail in turn.
    if (lost) return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// The connection is gone: the window with it. Xlib would print a message and end with
// status 1; and SDL, which cannot come back from a cut connection (it waits for answers
// that never come, or reads what Xlib has let go), must not be called again. The program
// ends as when its window is closed, at once and with status 0. What it writes is safe
// against that, as against a kill: a rewrite goes through a temporary file.
[[noreturn]] void endWithTheWindow() {
    std::fflush(nullptr);
    std::_Exit(0);
}

int onIOError(Display*) {
    endWithTheWindow();
}
#endif

}  // namespace

void X11Waiter::watchForLoss() {
#if defined(SDL_VIDEO_DRIVER_X11)
    static void* const library = SDL_LoadObject("libX11.so.6");  // kept for the process
    if (library == nullptr) return;
    const auto setErrorHandler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(
        SDL_LoadFunction(library, "XSetErrorHandler"));
    const auto setIOErrorHandler = reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(
        SDL_LoadFunction(library, "XSetIOErrorHandler"));
    if (setErrorHandler != nullptr) {
        const ErrorHandler before = setErrorHandler(onError);
        if (before != onError) previousErrorHandler = before;
    }
    if (setIOErrorHandler != nullptr) setIOErrorHandler(onIOError);
    // A write to a connection the server has cut would otherwise kill the program with
    // SIGPIPE before Xlib sees the cut and calls onIOError.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

std::optional<XlibWindow> xlibWindowOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    void* const library = SDL_LoadObject("libX11.so.6");
    if (library == nullptr) return std::nullopt;
    return XlibWindow{library, info.info.x11.display, info.info.x11.window};
#else
    (void)window;
    return std::nullopt;
#endif
}

X11Waiter::~X11Waiter() {
    if (library_ != nullptr) SDL_UnloadObject(library_);
}

bool X11Waiter::attach(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const std::optional<XlibWindow> xlib = xlibWindowOf(window);
    if (!xlib) return false;
    library_ = xlib->library;
    using ConnectionNumber = int (*)(void*);
    const auto connectionNumber =
        reinterpret_cast<ConnectionNumber>(SDL_LoadFunction(library_, "XConnectionNumber"));
    eventsQueued_ =
        reinterpret_cast<int (*)(void*, int)>(SDL_LoadFunction(library_, "XEventsQueued"));
    sync_ = reinterpret_cast<int (*)(void*, int)>(SDL_LoadFunction(library_, "XSync"));
    if (connectionNumber == nullptr || eventsQueued_ == nullptr) return false;
    display_ = xlib->display;
    window_ = xlib->window;
    watched = window_;
    // A window destroyed while nothing is drawn in it is known only from its DestroyNotify,
    // which SDL does not act on itself.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    fd_ = connectionNumber(display_);
    if (fd_ < 0) display_ = nullptr;
    if (display_ == nullptr) return false;
    return true;
#else
    (void)window;
    return false;
#endif
}

bool X11Waiter::windowLost() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    return lost;
#else
    return false;
#endif
}

void X11Waiter::notice(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == window_) lost = true;
#else
    (void)event;
#endif
}

void X11Waiter::sync() const {
    if (display_ != nullptr && sync_ != nullptr) sync_(display_, 0);
}

bool X11Waiter::eventsQueued() const {
    return eventsQueued_(display_, queuedAlready) > 0;
}

bool X11Waiter::waitReadable(int ms) const {
    pollfd connection{fd_, POLLIN, 0};
    return poll(&connection, 1, ms) > 0;
}

}  // namespace pekemaru::platform

#pragma once

#include <SDL.h>

#include <optional>

namespace pekemaru::platform {

// Xlib, loaded the way SDL loads it so that nothing more is linked, with the X display and
// window of an SDL window; the caller unloads `library` (SDL_UnloadObject).
struct XlibWindow {
    void* library = nullptr;
    void* display = nullptr;
    unsigned long window = 0;
};
// Empty when `window` is not on X11 or Xlib cannot be loaded.
std::optional<XlibWindow> xlibWindowOf(SDL_Window* window);

// A look at SDL's own X connection, for napping cheaply: whether X events wait already
// read, and a poll on the connection; and a watch for the window or the connection taken
// away by another client. Empty (connected() false) on other video drivers.
class X11Waiter {
  public:
    X11Waiter() = default;
    ~X11Waiter();
    X11Waiter(const X11Waiter&) = delete;
    X11Waiter& operator=(const X11Waiter&) = delete;

    // Puts the watch for a lost window in place; called before SDL's video starts.
    static void watchForLoss();

    // Takes the connection of `window`'s display; false when it is not X11.
    bool attach(SDL_Window* window);
    bool connected() const { return display_ != nullptr; }

    // Whether Xlib holds events it has read but SDL has not yet taken. No system call.
    bool eventsQueued() const;
    // Waits up to `ms` milliseconds for the connection to become readable.
    bool waitReadable(int ms) const;

    // Whether another client has destroyed the window (xdotool windowclose): the program
    // then ends as when the window is closed. A connection cut by another client (xkill,
    // xdotool windowkill) ends the program at once, with status 0, instead of Xlib ending
    // it with status 1.
    bool windowLost() const;
    // Looks at a raw X event that SDL passes on: the window's destruction is noted.
    void notice(const SDL_Event& event);
    // Waits until the server has answered every request sent, so that the errors of
    // requests on a lost window come while the watch is still in place.
    void sync() const;

  private:
    void* library_ = nullptr;
    void* display_ = nullptr;
    int fd_ = -1;
    unsigned long window_ = 0;
    int (*eventsQueued_)(void*, int) = nullptr;
    int (*sync_)(void*, int) = nullptr;
};

}  // namespace pekemaru::platform

#pragma once

#include <SDL.h>

namespace pekemaru::platform {

// A look at SDL's own X connection, for napping cheaply: whether X events wait already
// read, and a poll on the connection. Empty (connected() false) on other video drivers.
class X11Waiter {
  public:
    X11Waiter() = default;
    ~X11Waiter();
    X11Waiter(const X11Waiter&) = delete;
    X11Waiter& operator=(const X11Waiter&) = delete;

    // Takes the connection of `window`'s display; false when it is not X11.
    bool attach(SDL_Window* window);
    bool connected() const { return display_ != nullptr; }

    // Whether Xlib holds events it has read but SDL has not yet taken. No system call.
    bool eventsQueued() const;
    // Waits up to `ms` milliseconds for the connection to become readable.
    bool waitReadable(int ms) const;

  private:
    void* library_ = nullptr;
    void* display_ = nullptr;
    int fd_ = -1;
    int (*eventsQueued_)(void*, int) = nullptr;
};

}  // namespace pekemaru::platform

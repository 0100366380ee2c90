#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pekemaru::testing {

// A window's pixels as XRGB8888, row by row.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The test's own connection to the X server the program runs on: finding its window,
// reading its size and its pixels.
class X11Session {
  public:
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool connected() const { return display_ != nullptr; }
    // The top-level window with this title, if there is one now.
    std::optional<Window> findWindow(const std::string& title);
    struct Size {
        int width = 0;
        int height = 0;
    };
    Size clientSize(Window window);
    Capture capture(Window window);
    // Gives `window` the keyboard focus; false while it is not shown.
    bool focus(Window window);
    // Moves the pointer to (x, y) of `window`.
    void movePointer(Window window, int x, int y);

  private:
    Display* display_ = nullptr;
};

}  // namespace pekemaru::testing

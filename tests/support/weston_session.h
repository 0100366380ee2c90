#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/x11_session.h"

namespace pekemaru::testing {

// A Wayland compositor of the test's own: weston with its X11 backend, drawing its one
// output into a window on the test's X server. Keys typed into that window (xdotool)
// reach the focused Wayland client; a capture of it is what the output shows. Weston
// listens on a socket of its own in a private runtime folder; it is stopped at the end.
class WestonSession {
  public:
    struct Options {
        int width = 1024;
        int height = 768;
        int scale = 1;  // the output's scale: 2 for a HiDPI screen
    };

    // Starts weston in `folder` (which must exist); started() tells whether it came up,
    // and failure() why not.
    WestonSession(X11Session& x11, const std::filesystem::path& folder, Options options);
    ~WestonSession();
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    bool started() const { return output_ != 0; }
    const std::string& failure() const { return failure_; }
    // The X window showing weston's output.
    Window output() const { return output_; }
    // The variables a client needs to connect to this compositor only: WAYLAND_DISPLAY,
    // XDG_RUNTIME_DIR and SDL_VIDEODRIVER=wayland, and DISPLAY unset.
    std::vector<std::string> clientEnvironment() const;

  private:
    pid_t pid_ = -1;
    std::filesystem::path runtime_;
    std::string socket_;
    Window output_ = 0;
    std::string failure_;
};

// The bounding box of the pixels of `rgb` in `capture`: where a window whose background is
// that colour shows on the output. Empty (width 0) when there is none.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
Box boxOf(const Capture& capture, std::uint32_t rgb);
// The part `box` of `capture`.
Capture crop(const Capture& capture, Box box);

}  // namespace pekemaru::testing

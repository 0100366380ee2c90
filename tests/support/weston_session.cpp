#include "support/weston_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/window_program.h"

namespace pekemaru::testing {

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

WestonSession::WestonSession(X11Session& x11, const fs::path& folder, Options options) {
    runtime_ = folder / "runtime";
    fs::create_directories(runtime_);
    // Wayland clients and weston insist on a runtime folder that only its owner may use.
    chmod(runtime_.c_str(), 0700);
    socket_ = "pekemaru-" + std::to_string(getpid());
    // No panel: the output shows the background and the client's window only. No
    // on-screen keyboard: keys come from the X server.
    const fs::path config = folder / "weston.ini";
    std::ofstream(config) << "[core]\nidle-time=0\n[shell]\npanel-position=none\n"
                             "background-color=0xff202020\nlocking=false\n"
                             "[input-method]\npath=\n";
    const fs::path log = folder / "weston.log";
    const std::string title = "Weston Compositor - screen0";
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        const std::string arguments[] = {
            "weston",
            "--backend=x11-backend.so",
            "--use-pixman",
            "--socket=" + socket_,
            "--config=" + config.string(),
            "--width=" + std::to_string(options.width),
            "--height=" + std::to_string(options.height),
            "--scale=" + std::to_string(options.scale),
            "--idle-time=0",
        };
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp("weston", argv.data());
        _exit(127);
    }
    if (pid_ < 0) {
        failure_ = "cannot fork";
        return;
    }
    int status = 0;
    bool ended = false;
    std::optional<Window> window;
    // Weston says nothing when it is ready: its socket and its window both exist then.
    eventually(
        [&] {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (ended) return true;
            window = x11.findWindow(title);
            return window && fs::exists(runtime_ / socket_);
        },
        std::chrono::seconds(30));
    if (ended) {
        pid_ = -1;
        failure_ = "weston ended at start: " + readText(log);
        return;
    }
    if (!window || !fs::exists(runtime_ / socket_)) {
        failure_ = "weston did not come up: " + readText(log);
        return;
    }
    // The X focus stays on weston's window from before any client is there: weston then
    // gives the keyboard to the client it activates, and no focus change takes it away.
    if (!eventually([&] { return x11.focus(*window); }, std::chrono::seconds(30))) {
        failure_ = "weston's window cannot be focused";
        return;
    }
    output_ = *window;
    // Weston draws its pointer over the output, where the pointer last was in its window
    // (at first near the top left corner, where a client's window may be): moved to the
    // bottom right corner, only the arrow's tip is on the output.
    const X11Session::Size size = x11.clientSize(output_);
    x11.movePointer(output_, size.width - 1, size.height - 1);
}

WestonSession::~WestonSession() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                    std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
}

std::vector<std::string> WestonSession::clientEnvironment() const {
    return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_.string(),
            "SDL_VIDEODRIVER=wayland", "DISPLAY"};
}

Box boxOf(const Capture& capture, std::uint32_t rgb) {
    int left = capture.width;
    int top = capture.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            if (capture.at(x, y) != rgb) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

Capture crop(const Capture& capture, Box box) {
    Capture part;
    part.width = box.width;
    part.height = box.height;
    part.pixels.reserve(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            part.pixels.push_back(capture.at(x, y));
    return part;
}

}  // namespace pekemaru::testing

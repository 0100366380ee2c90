#include "platform/window/backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/codepage/cp932.h"
#include "platform/window/dpi.h"
#include "platform/window/icon.h"
#include "platform/window/input_method.h"
#include "platform/window/library.h"

namespace pekemaru::platform {

namespace {

// Room left around the client area for the window's frame and the desktop's panels when
// the font size is chosen.
constexpr int frameAllowanceWidth = 16;
constexpr int frameAllowanceHeight = 64;

// Only a desktop's display is a window: SDL's offscreen and dummy drivers (what it picks
// without a display) are none, and neither is the console's frame buffer (KMS/DRM), which
// a window must not take over.
bool isDesktopDisplay(const char* driver) {
    if (driver == nullptr) return false;
    const std::string_view name(driver);
    return name == "x11" || name == "wayland";
}

// The largest even font size not above `wanted` whose grid fits into `usable`.
std::unique_ptr<GlyphSource> fittingGlyphs(int wanted, const SDL_Rect& usable, int& chosen) {
    for (int size = wanted;; size -= 2) {
        std::unique_ptr<GlyphSource> glyphs = GlyphSource::open(size);
        const CellSize cell = glyphs->cellSize();
        const bool fits = Framebuffer::columns * cell.width <= usable.w - frameAllowanceWidth &&
                          Framebuffer::rows * cell.height <= usable.h - frameAllowanceHeight;
        if (fits || size <= 8) {
            chosen = size;
            return glyphs;
        }
    }
}

}  // namespace

std::unique_ptr<WindowPlatform> WindowPlatform::open(const Options& options, std::string& failure) {
    // A desktop program: let the screen saver run, and keep the desktop's compositor.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The input method's composition is drawn in the window's cells at the caret; the
    // input method shows its candidates beside it.
    SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "0");
    const std::string displays = namedDisplays();
    if (displays.empty()) {
        failure = noDisplay;
        return nullptr;
    }
    X11Waiter::watchForLoss();
    {
        // An X input method server is ours to hold (see XInputMethod), not SDL's.
        const XInputMethod::SdlTakesNone sdlTakesNone;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            failure = "cannot open the display (" + displays + "): " + SDL_GetError();
            return nullptr;
        }
    }
    if (!isDesktopDisplay(SDL_GetCurrentVideoDriver())) {
        // SDL falls back to a driver without a screen when every display refused it.
        failure = "cannot open the display (" + displays +
                  "): no X server or Wayland compositor accepted the connection";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    // On X11 the window's own surface is a shared image: no renderer, no GL stack loaded,
    // a tenth of the memory. SDL's Wayland driver has no such surface of its own and gives
    // none at all with this hint: there SDL makes the surface a renderer's texture.
    if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    std::unique_ptr<WindowPlatform> platform(new WindowPlatform);
    WindowPlatform& self = *platform;
    // Hidden until it has its size, so that it appears once, as it will stay.
    self.window_ = SDL_CreateWindow(options.title.c_str(), 0, 0, 64, 64,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (self.window_ == nullptr) {
        failure = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    // From here on a window destroyed or a connection cut by another client is noticed,
    // also while the window is still being set up.
    self.x11_.attach(self.window_);

    const int display = std::max(0, SDL_GetWindowDisplayIndex(self.window_));
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
    const int wanted = options.fontPixelSize > 0 ? options.fontPixelSize
                                                 : fontPixelSizeFor(displayDpi(self.window_));
    self.glyphs_ = fittingGlyphs(wanted, usable, self.fontPixelSize_);
    if (!self.glyphs_->hasFont()) {
        // Boxes in place of every character leave a Japanese quiz unplayable.
        failure =
            "no fixed-pitch font with Japanese glyphs was found; install the package "
            "fonts-ipafont-gothic";
        return nullptr;
    }
    self.frame_ = std::make_unique<Framebuffer>(*self.glyphs_);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        self.frameMs_ = static_cast<std::uint32_t>(std::max(1, 1000 / mode.refresh_rate));

    const CellSize cell = self.frame_->cellSize();
    const int width = self.frame_->width();
    const int height = self.frame_->height();
    const int bar = scrollBarThickness(cell);
    SDL_SetWindowMinimumSize(self.window_, 8 * cell.width + bar, 2 * cell.height + bar);
    SDL_SetWindowMaximumSize(self.window_, width, height);
    SDL_SetWindowSize(self.window_, width, height);
    SDL_SetWindowPosition(self.window_, usable.x, usable.y);
    setWindowIcon(self.window_);
    self.view_ = layoutView(width, height, cell, {});
    // SDL takes the new size from the server's answer, and that answer makes a window
    // surface made before it invalid: taken now, before the surface is made, it leaves
    // one surface to make instead of two. The events stay queued for the first pump.
    SDL_PumpEvents();
    SDL_ShowWindow(self.window_);
    if (self.surface() == nullptr) {
        // Nothing could be drawn: an invisible game is no game.
        const std::string why = SDL_GetError();
        failure = "the window has no surface to draw in (SDL video driver " + driver + ")" +
                  (why.empty() ? "" : ": " + why);
        return nullptr;
    }

    self.reportFirstFrame_ = options.reportCell;
    if (options.reportCell) {
        std::fprintf(stderr, "cell %dx%d font %d px %s\n", cell.width, cell.height,
                     self.fontPixelSize_, self.glyphs_->fontFile().c_str());
    }
    // At start the window is black.
    self.redrawWindow();
    // Keys act by themselves until line input starts (SDL starts with text input on).
    self.translator_.useLayoutCharacters(self.layoutKeys_.attach(self.window_));
    SDL_StopTextInput();
    self.inputMethod_ = inputMethodOverDbus();
    self.xim_.attach(self.window_);
    self.lastLookMs_ = SDL_GetTicks();
    return platform;
}

WindowPlatform::~WindowPlatform() {
    xim_.close();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- drawing: composed in the framebuffer, shown by present() ----

void WindowPlatform::drawRun(int row, int column, std::span<const DisplayCell> cells,
                             Rgb reverseGlyph) {
    idleRun_.end();
    frame_->drawRun(row, column, cells, reverseGlyph);
}

void WindowPlatform::clear(Rgb color) {
    idleRun_.end();
    frame_->clear(color);
    // The margins of a scaled view take the new background as well.
    if (background_ != color) {
        background_ = color;
        redrawDue_ = true;
    }
}

void WindowPlatform::scrollUp() {
    idleRun_.end();
    frame_->scrollUp();
}

bool WindowPlatform::paint(int x, int y, Rgb color) {
    idleRun_.end();
    return frame_->paint(x, y, color);
}

// ---- events ----

bool WindowPlatform::pollSlowly() {
    const std::uint32_t now = SDL_GetTicks();
    if (now - lastLookMs_ < pumpIntervalMs) return false;
    pump();
    return !pending_.empty();
}

void WindowPlatform::pump() {
    if (closed_) return;
    SDL_PumpEvents();
    takeSdlEvents();
    // Taken away by another client: as if the user had closed it.
    if (x11_.windowLost()) closeWindow();
}

void WindowPlatform::takeSdlEvents() {
    std::array<SDL_Event, 16> batch;
    for (;;) {
        const int count = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                                         SDL_FIRSTEVENT, SDL_LASTEVENT);
        std::array<std::optional<LayoutKeys::RawPress>, batch.size()> keyPresses;
        for (int i = 0; i < count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            keyPresses[k] = layoutKeys_.keyPress(batch[k]);
        }
        for (int i = 0; i < count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            handle(batch[k], keyPresses[k]);
        }
        if (count < static_cast<int>(batch.size())) break;
    }
    // One redraw for all that asked for one: a window shown for the first time is resized
    // and exposed in the same batch.
    if (windowRedrawOwed_) {
        windowRedrawOwed_ = false;
        redrawWindow();
    }
    translated_.clear();
    translator_.queueEmptied(translated_);
    for (Event& event : translated_)
        pending_.push_back(std::move(event));
    afterPump(SDL_GetTicks());
}

void WindowPlatform::afterPump(std::uint32_t now) {
    lastLookMs_ = now;
    xim_.afterPump();
    blinkCaret(now);
    if (presentDue_ && now - lastUploadMs_ >= frameMs_) flush();
}

void WindowPlatform::handle(const SDL_Event& sdl, std::optional<LayoutKeys::RawPress> keyPress) {
    // The window system's own events: the window's destruction is noted; a key press gave
    // its layout character above.
    if (sdl.type == SDL_SYSWMEVENT) x11_.notice(sdl);
    translated_.clear();
    if (keyPress) translator_.rawKeyPress(keyPress->character, keyPress->commit, translated_);
    if (keyPress && keyPress->commit) commitText(xim_.takeCommit());
    if (sdl.type == SDL_WINDOWEVENT) {
        switch (sdl.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                surface_ = nullptr;
                relayout();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESTORED:
                // Our image is intact: show it again at the end of this batch of events;
                // the console rebuilds it too.
                windowRedrawOwed_ = true;
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                // Maximised, the window may grow beyond the grid and show it scaled.
                maximized_ = true;
                SDL_SetWindowMaximumSize(window_, 16384, 16384);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focused_ = sdl.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                xim_.focus(focused_);
                caretPhase_ = true;
                blinkStartMs_ = SDL_GetTicks();
                nextBlinkMs_ = blinkStartMs_ + caretBlinkMs;
                if (caretVisible_) {
                    extraDamage_.push_back(caretRect());
                    presentDue_ = true;
                }
                break;
            default:
                break;
        }
        if (sdl.window.event == SDL_WINDOWEVENT_RESTORED && maximized_) {
            maximized_ = false;
            SDL_SetWindowMaximumSize(window_, frame_->width(), frame_->height());
        }
    }
    if (sdl.type == SDL_KEYDOWN || sdl.type == SDL_TEXTEDITING) lastKeyMs_ = SDL_GetTicks();
    if (!handleMouse(sdl)) translator_.translate(sdl, translated_);
    // Outside line input a key that an X input method took has acted already: whatever it
    // composed of it is dropped, so that nothing is left to commit later.
    if (translator_.takeInputMethodKey()) {
        SDL_StopTextInput();
        xim_.reset();
    }
    if (translator_.preedit() != preeditShown_) showPreedit();
    for (Event& event : translated_)
        pending_.push_back(std::move(event));
}

void WindowPlatform::commitText(const std::string& text) {
    // As SDL hands text over: in events of at most 31 bytes, cut between characters.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.size(), at + sizeof(SDL_TextInputEvent::text) - 1);
        while (end < text.size() && end > at &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (end == at) break;
        SDL_Event input{};
        input.type = SDL_TEXTINPUT;
        text.copy(input.text.text, end - at, at);
        translator_.translate(input, translated_);
        at = end;
    }
}

bool WindowPlatform::takeEvent(Event& event) {
    if (pending_.empty()) pump();
    if (pending_.empty()) return false;
    event = std::move(pending_.front());
    pending_.pop_front();
    idleRun_.end();
    return true;
}

bool WindowPlatform::waitEvent(std::uint32_t deadline) {
    idleRun_.end();
    for (;;) {
        pump();
        if (!pending_.empty()) return true;
        // Nothing is left unshown while the program waits.
        if (presentDue_) flush();
        audio_.closeIfDue();
        const std::uint32_t now = SDL_GetTicks();
        const auto remaining = static_cast<std::int32_t>(deadline - now);
        if (remaining <= 0 || closed_) return false;
        SDL_WaitEventTimeout(nullptr, std::max(1, ownTimeout(remaining)));
    }
}

void WindowPlatform::idle(bool waitingForKey) {
    if (closed_) return;
    if (!idleRun_.batch(waitingForKey)) {
        // Busy: what the program drew is shown within a frame all the same.
        if (presentDue_ && SDL_GetTicks() - lastUploadMs_ >= frameMs_) flush();
        return;
    }
    // The program sits in a polling loop: block until an event, or a deadline of ours.
    if (presentDue_) flush();
    audio_.closeIfDue();
    pump();  // also sends what Xlib holds for the server
    if (!pending_.empty()) return;
    const int timeout = ownTimeout(-1);
    if (!x11_.connected()) {
        SDL_WaitEventTimeout(nullptr, timeout);
        takeSdlEvents();
        return;
    }
    // On X the block is a poll of the connection, and SDL is pumped when it has something
    // to read (or a deadline came).
    if (!x11_.eventsQueued()) x11_.waitReadable(timeout);
    pump();
}

int WindowPlatform::ownTimeout(int timeout) {
    const auto sooner = [&timeout](int ms) {
        ms = std::max(0, ms);
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
    };
    const std::uint32_t now = SDL_GetTicks();
    if (caretBlinks()) sooner(static_cast<std::int32_t>(nextBlinkMs_ - now));
    if (presentDue_) sooner(static_cast<std::int32_t>(lastUploadMs_ + frameMs_ - now));
    if (const std::optional<int> close = audio_.millisecondsUntilClose()) sooner(*close);
    // An input method answers keys over D-Bus, which the X connection does not show: while
    // it composes, and for a moment after each key, SDL is pumped now and then.
    if (inputMethod_ && SDL_IsTextInputActive() == SDL_TRUE &&
        (translator_.composing() || now - lastKeyMs_ < inputMethodAfterKeyMs))
        sooner(inputMethodPumpMs);
    return timeout;
}

// ---- clocks, sound, messages ----

TimeOfDay WindowPlatform::localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

WaveLoad WindowPlatform::loadWave(const std::string& path) {
    idleRun_.end();
    // Reading and converting a file takes a while: what the program showed before is
    // seen meanwhile.
    if (presentDue_) flush();
    return audio_.loadWave(path);
}

void WindowPlatform::playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    idleRun_.end();
    // What the program showed before the sound is seen while it plays.
    if (presentDue_) flush();
    // SIGTERM (SDL makes it a quit request) or the window closed ends the program whatever
    // it waits for: the sound stops, and the request is taken at the next pump.
    audio_.playToEnd(sound, fromMs, toMs, [] {
        SDL_PumpEvents();
        return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
    });
}

void WindowPlatform::showMessage(std::string_view title, std::string_view text) {
    const std::string utf8Title = cp932ToUtf8(title);
    const std::string utf8Text = cp932ToUtf8(text);
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
    if (presentDue_) flush();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, utf8Title.c_str(), utf8Text.c_str(),
                             closed_ ? nullptr : window_);
}

void WindowPlatform::closeWindow() {
    if (closed_) return;
    // Events already taken from SDL are still delivered, then Close. A window lost to
    // another client has nothing more to give.
    if (!x11_.windowLost()) pump();
    if (closed_) return;
    closed_ = true;
    xim_.close();
    SDL_DestroyWindow(window_);
    if (x11_.windowLost()) x11_.sync();
    window_ = nullptr;
    surface_ = nullptr;
    translated_.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    translator_.translate(quit, translated_);
    for (Event& event : translated_)
        pending_.push_back(std::move(event));
}

}  // namespace pekemaru::platform

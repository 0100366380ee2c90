#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/beep_spacing.h"
#include "platform/audio/output.h"
#include "platform/drawing/framebuffer.h"
#include "platform/drawing/glyph_source.h"
#include "platform/idle_run.h"
#include "platform/platform.h"
#include "platform/window/events.h"
#include "platform/window/layout_keys.h"
#include "platform/window/preedit.h"
#include "platform/window/view.h"
#include "platform/window/x11.h"
#include "platform/window/x_input_method.h"

namespace pekemaru::platform {

// The desktop backend: one SDL window showing the composed image.
//
// The image is composed in our own memory (Framebuffer) and its damaged rectangles are
// copied into the window's own surface and uploaded; no renderer is used, which keeps the
// process small. Presents are coalesced to at most one per display frame; the events
// pump, which runs at most about once a millisecond, shows what is still pending.
class WindowPlatform final : public Platform {
  public:
    struct Options {
        std::string title;      // UTF-8
        int fontPixelSize = 0;  // 0: chosen from the display's resolution
        // Print the cell size and font, and the wall-clock time of the first frame the
        // program presents, to standard error (for tests and measurements).
        bool reportCell = false;
    };

    // Opens SDL's video, the font and the window; nullptr with `failure` saying why in
    // plain words when there is no display (or only SDL's offscreen or dummy drivers), no
    // fixed-pitch Japanese font, or the window cannot be made.
    static std::unique_ptr<WindowPlatform> open(const Options& options, std::string& failure);

    ~WindowPlatform() override;
    WindowPlatform(const WindowPlatform&) = delete;
    WindowPlatform& operator=(const WindowPlatform&) = delete;

    // ---- Platform ----
    CellSize cellSize() const override { return frame_->cellSize(); }
    void drawRun(int row, int column, std::span<const DisplayCell> cells,
                 Rgb reverseGlyph) override;
    void clear(Rgb color) override;
    void scrollUp() override;
    bool paint(int x, int y, Rgb color) override;
    void setCaret(bool visible, int column, int row) override;
    void setLineInput(bool active) override;
    void present() override;

    bool eventWaiting() override {
        // The common case costs a counter: the clock is read only every few calls, and
        // SDL's queue is pumped at most about once a millisecond.
        if (!pending_.empty()) return true;
        if ((++pollCount_ & (pollsPerClockRead - 1)) != 0) return false;
        return pollSlowly();
    }
    bool takeEvent(Event& event) override;
    bool waitEvent(std::uint32_t deadline) override;
    void idle(bool waitingForKey) override;

    std::uint32_t milliseconds() override { return SDL_GetTicks(); }
    TimeOfDay localTime() override;

    WaveLoad loadWave(const std::string& path) override;
    void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) override;
    void startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) override {
        idleRun_.end();
        audio_.startSound(sound, fromMs, toMs);
    }
    void stopSound() override { audio_.stopSound(); }
    bool soundPlaying() override { return audio_.soundPlaying(); }
    void beep() override {
        idleRun_.end();
        if (beepSpacing_.due(milliseconds())) audio_.beep();
    }

    void showMessage(std::string_view title, std::string_view text) override;
    void closeWindow() override;

    // ---- for measurements ----
    const Framebuffer& framebuffer() const { return *frame_; }
    int fontPixelSize() const { return fontPixelSize_; }
    SDL_Window* sdlWindow() const { return window_; }  // what the window shows, for tests

  private:
    static constexpr std::uint32_t pollsPerClockRead = 16;
    static constexpr std::uint32_t pumpIntervalMs = 1;
    // While an input method composes, and for a while after each key, a block pumps SDL
    // this often: the input method's text comes over D-Bus, not over the X connection.
    static constexpr int inputMethodPumpMs = 10;
    static constexpr std::uint32_t inputMethodAfterKeyMs = 1000;
    static constexpr std::uint32_t caretBlinkMs = 530;
    // How long the caret blinks after it was last moved or the window focused: its first
    // three blinks, then it stays shown, so that a prompt waiting for the next key lets
    // the program sleep (each blink wakes it twice: the timer and the upload's round trip).
    static constexpr std::int32_t caretBlinkForMs = 3 * 2 * static_cast<std::int32_t>(caretBlinkMs);

    WindowPlatform() = default;

    // backend.cpp
    bool pollSlowly();
    void pump();           // SDL_PumpEvents, then takeSdlEvents
    void takeSdlEvents();  // SDL's queue into pending_, without pumping
    void afterPump(std::uint32_t now);
    // `keyPress`: what layoutKeys_ found in `sdl`, taken before anything could reuse the
    // memory that a window-system event points to.
    void handle(const SDL_Event& sdl, std::optional<LayoutKeys::RawPress> keyPress);
    // Text an X input method server committed, translated as SDL's text events.
    void commitText(const std::string& text);
    // The sooner of `timeout` (milliseconds, -1: none) and the deadlines of our own: the
    // caret's blink, a present held back, the audio device to close, an input method.
    int ownTimeout(int timeout);

    // present.cpp
    void flush();  // uploads everything damaged
    // With reportCell: the wall-clock time of the first frame shown, on standard error.
    void reportFrameShown();
    void uploadGrid(const std::vector<PixelRect>& gridRects);
    void redrawWindow();  // the whole window: image, margins, bars
    void copyToSurface(SDL_Surface* surface, PixelRect grid);
    void drawCaret(SDL_Surface* surface);
    void drawScrollBars(SDL_Surface* surface);
    void blinkCaret(std::uint32_t now);
    PixelRect caretRect() const;
    void placeInputRect();
    // Lays out the translator's composition at the caret and damages where it was and is.
    void showPreedit();
    void damagePreedit();
    // The composition's pixel at (x, y) of the grid, if a composition covers it.
    const Pixel* preeditPixel(int x, int y) const;
    bool caretDrawn() const { return caretVisible_ && caretPhase_ && focused_; }
    // Whether a blink is still to come: shown and focused, and not yet steady.
    bool caretBlinks() const {
        return caretVisible_ && focused_ &&
               (!caretPhase_ ||
                static_cast<std::int32_t>(nextBlinkMs_ - blinkStartMs_) <= caretBlinkForMs);
    }
    SDL_Surface* surface();

    // mouse.cpp
    bool handleMouse(const SDL_Event& sdl);  // true when the scroll bars took it
    void scrollTo(bool vertical, int position);
    void relayout();  // the view for the window's size; redrawn after the batch of events

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the window's own; taken again after a resize
    std::unique_ptr<GlyphSource> glyphs_;
    std::unique_ptr<Framebuffer> frame_;
    AudioOutput audio_;
    BeepSpacing beepSpacing_;
    int fontPixelSize_ = 0;
    bool reportFirstFrame_ = false;

    EventTranslator translator_;
    LayoutKeys layoutKeys_;
    std::deque<Event> pending_;
    std::vector<Event> translated_;
    std::uint32_t pollCount_ = 0;
    std::uint32_t lastLookMs_ = 0;  // last pump
    X11Waiter x11_;
    XInputMethod xim_;
    IdleRun idleRun_;
    bool inputMethod_ = false;  // an input method may send text over D-Bus
    std::uint32_t lastKeyMs_ = 0;
    bool closed_ = false;

    // Presenting.
    Rgb background_;  // the colour of the last clear: the margins of a scaled view
    bool presentDue_ = false;
    bool redrawDue_ = false;         // the whole window, margins and bars included
    bool windowRedrawOwed_ = false;  // by the events being taken: redrawn after the batch
    std::uint32_t lastUploadMs_ = 0;
    std::uint32_t frameMs_ = 16;
    std::vector<PixelRect> extraDamage_;  // grid rectangles to upload besides the image's

    // The view of a window smaller or larger than the grid.
    ViewLayout view_;
    int dragBar_ = 0;   // 0 none, 1 vertical, 2 horizontal
    int dragGrab_ = 0;  // where in the thumb it was grabbed
    bool maximized_ = false;

    // The input method's composition, drawn over the cells at the caret during line input
    // without changing the image: its cells are composed apart, in preeditFrame_.
    std::unique_ptr<Framebuffer> preeditFrame_;
    std::string preeditShown_;
    std::vector<PreeditRun> preeditRuns_;

    // The caret.
    bool caretVisible_ = false;
    int caretColumn_ = 0;
    int caretRow_ = 0;
    bool caretPhase_ = true;
    std::uint32_t nextBlinkMs_ = 0;
    std::uint32_t blinkStartMs_ = 0;  // when it was last moved, or the window focused
    bool focused_ = false;
};

}  // namespace pekemaru::platform

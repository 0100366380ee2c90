#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/framebuffer.h"
#include "platform/drawing/glyph_source.h"
#include "platform/idle_run.h"
#include "platform/platform.h"

namespace pekemaru::platform {

// The backend for tests: the display is composed into pixels a test can read or save,
// the clock is virtual and never sleeps, events are injected by the test, and a script
// can react to what the screen shows.
//
// The virtual clock starts at 0 and moves only when the program waits: a short
// waitEvent jumps to its deadline (or to a scheduled event before it), playing a sound
// adds its length, and waiting for input lets stallStepMs pass or jumps to the next
// scheduled event. Waiting for input is a waitEvent of longWaitMs or more, a polling
// loop that the platform blocks in (idle batches that only found the keyboard empty, as
// IdleRun counts them), or busy statements: stallIdles idle() calls (or stallPolls
// eventWaiting() calls) in a row with nothing arriving.
//
// The script is called whenever the program waits with nothing to take: at every
// waitEvent, and every scriptIdles idle() calls in a row while it polls (so that it sees
// screens the program has finished drawing); it may look at the screen and push events.
// When the program waits for input and nothing is scheduled, and there is no script or
// it has said it is finished, the window is closed (a Close event), so that a test never
// hangs. A script that lets the program wait for input `patience` times in a row without
// an event is given up on the same way (gaveUp() then tells).
class HeadlessPlatform final : public Platform {
  public:
    // Called when the program waits with nothing to take. Returns false once it has
    // nothing left to do.
    using Script = std::function<bool(HeadlessPlatform&)>;

    struct Options {
        int fontPixelSize = 16;                // IPAGothic at 16 px: cells of 8 x 16 pixels
        std::uint32_t scriptIdles = 64;        // idle() in a row between calls of the script
        std::uint32_t stallIdles = 4096;       // idle() in a row, nothing queued: polling
        std::uint32_t stallPolls = 1u << 20;   // eventWaiting() false in a row: polling
        std::uint32_t stallClockReads = 1024;  // milliseconds() in a row: a spin wait
        std::uint32_t stallStepMs = 10;        // time that passes at a stall
        std::uint32_t longWaitMs = 60000;      // a waitEvent at least this long waits for input
        std::uint32_t patience = 100;          // input waits in a row without an event
        bool setIsTheRooms = false;            // as in a classroom
        bool keepProgress = false;             // keep every progress told (progressSeen)
    };

    struct Caret {
        bool visible = false;
        int column = 0;
        int row = 0;
    };
    struct SoundPlayed {
        std::string name;  // the path given to loadWave
        std::uint32_t fromMs = 0;
        std::uint32_t toMs = 0;
        bool waited = false;  // playToEnd rather than startSound
    };
    struct Message {
        std::string title;
        std::string text;
    };
    // A step the game told (progress), with its texts kept as UTF-8.
    struct ProgressSeen {
        Progress where;  // its texts empty: they are below
        std::string questionText;
        std::vector<std::string> choices;
    };

    HeadlessPlatform();
    explicit HeadlessPlatform(Options options);
    ~HeadlessPlatform() override;

    // ---- Platform ----
    CellSize cellSize() const override;
    void drawRun(int row, int column, std::span<const DisplayCell> cells,
                 Rgb reverseGlyph) override;
    void clear(Rgb color) override;
    void scrollUp() override;
    bool paint(int x, int y, Rgb color) override;
    void setCaret(bool visible, int column, int row) override;
    void present() override;
    bool eventWaiting() override;
    bool takeEvent(Event& event) override;
    bool waitEvent(std::uint32_t deadline) override;
    void idle(bool waitingForKey) override;
    std::uint32_t milliseconds() override;
    TimeOfDay localTime() override;
    WaveLoad loadWave(const std::string& path) override;
    void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) override;
    void startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) override;
    void stopSound() override;
    bool soundPlaying() override;
    void beep() override;
    void showMessage(std::string_view title, std::string_view text) override;
    void closeWindow() override;
    void progress(const Progress& where) override;
    std::optional<RoundDraw> takeRoundDraw() override;
    bool setIsTheRooms() const override { return options_.setIsTheRooms; }

    // ---- a classroom, from the test ----
    // The draw the next game takes, as a classroom's round would hand it.
    void giveRoundDraw(RoundDraw draw) { roundDraw_ = draw; }

    // ---- events, from the test ----
    void push(Event event);
    // Delivered when the virtual clock reaches `time` (at once if it has).
    void pushAt(std::uint32_t time, Event event);
    // One Characters event per character, converted to code page 932 ("\r" is Enter);
    // characters the code page cannot hold are dropped.
    void typeText(std::string_view utf8);
    void pressKey(Key key, bool shift = false);
    // The user closes the window (after the events already pushed).
    void close();
    void setScript(Script script);
    bool eventsPending() const { return !queue_.empty() || !scheduled_.empty(); }

    // ---- the clock ----
    // The local time of day at the current virtual time; it advances with the clock.
    void setLocalTime(TimeOfDay time);
    void advanceClock(std::uint32_t ms);
    // The virtual time, without counting as a read of the program's.
    std::uint32_t now() const { return now_; }

    // ---- what the program did ----
    const Framebuffer& framebuffer() const { return *framebuffer_; }
    Rgb pixel(int x, int y) const { return framebuffer_->displayPixel(x, y); }
    Rgb planePixel(int x, int y) const { return framebuffer_->planePixel(x, y); }
    bool savePng(const std::string& path) const;

    // The cells as last drawn (bytes and colours; a clear leaves spaces, a scroll moves
    // them): the text a user would read, except where a paint has covered it.
    const DisplayCell& cell(int column, int row) const;
    // Bytes of one row (code page 932), and the same as UTF-8 with trailing blanks cut.
    std::string rowBytes(int row) const;
    std::string rowText(int row) const;
    // Whether the UTF-8 `text` is shown anywhere on `row` / anywhere on the screen.
    bool rowShows(int row, std::string_view utf8) const;
    bool screenShows(std::string_view utf8) const;

    Caret caret() const { return caret_; }
    std::uint64_t presentCount() const { return presents_; }
    int beepCount() const { return beeps_; }
    const std::vector<SoundPlayed>& soundsPlayed() const { return sounds_; }
    const std::vector<Message>& messages() const { return messages_; }
    // Every step told, when the options keep them (a long run would grow without end).
    const std::vector<ProgressSeen>& progressSeen() const { return progress_; }
    bool windowClosed() const { return closeDelivered_; }  // a Close event was taken
    // Times the program blocked in the platform and woke again: each waitEvent, and each
    // block of a polling loop (idle batches in a row, IdleRun) that a real backend would
    // sleep through until an event or a deadline.
    std::uint64_t wakeUps() const { return wakeUps_; }
    bool gaveUp() const { return gaveUp_; }

  private:
    struct Scheduled {
        std::uint32_t time;
        Event event;
    };
    void queueDueEvents();
    const Scheduled* nextScheduled() const;
    bool callScript();
    bool waitForInput(std::uint32_t deadline);
    void passTime(std::uint32_t deadline);
    void deliverClose();

    Options options_;
    std::unique_ptr<GlyphSource> glyphs_;
    std::unique_ptr<Framebuffer> framebuffer_;
    std::vector<std::vector<DisplayCell>> cells_;

    std::deque<Event> queue_;
    std::vector<Scheduled> scheduled_;
    Script script_;
    bool scriptFinished_ = true;  // also while there is no script
    bool gaveUp_ = false;
    bool closeDelivered_ = false;
    int closesDelivered_ = 0;

    std::uint32_t now_ = 0;
    std::int64_t timeOfDayOffsetMs_ = 0;
    std::uint32_t falsePolls_ = 0;
    std::uint32_t idles_ = 0;
    std::uint32_t clockReads_ = 0;
    std::uint32_t inputWaits_ = 0;  // since the last event taken
    bool inScript_ = false;
    IdleRun idleRun_;
    std::uint64_t wakeUps_ = 0;

    Caret caret_;
    std::uint64_t presents_ = 0;
    int beeps_ = 0;
    std::vector<SoundPlayed> sounds_;
    std::vector<Message> messages_;
    std::vector<ProgressSeen> progress_;
    std::optional<RoundDraw> roundDraw_;
    std::uint32_t soundEndsAt_ = 0;
    bool soundStarted_ = false;
};

}  // namespace pekemaru::platform

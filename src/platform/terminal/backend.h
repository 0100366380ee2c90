#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/beep_spacing.h"
#include "platform/audio/library.h"
#include "platform/codepage/terminal_charset.h"
#include "platform/idle_run.h"
#include "platform/platform.h"
#include "platform/terminal/input.h"
#include "platform/terminal/modes.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/speakers_on_demand.h"
#include "platform/terminal/terminfo.h"

namespace pekemaru::platform {

// The backend for a text terminal on standard input and output, with the terminal type,
// colour support (NO_COLOR among them) and character set the environment gives. nullptr,
// with `failure` saying why, when standard input or output is not a terminal or the
// terminal type cannot put the cursor on a cell (TERM=dumb). Sounds play on the speakers
// of `audio`, asked for when the first is loaded.
std::unique_ptr<Platform> openTerminalPlatform(AudioSource audio, std::string& failure);

// Why a terminal of these capabilities cannot show the game; empty when it can.
std::string terminalUnsuitable(const std::string& term, const TerminalCapabilities& caps);

struct TerminalOptions {
    int inputFd = 0;
    int outputFd = 1;
    int messageFd = 2;            // where showMessage writes
    std::string term;             // terminal type for terminfo (TERM)
    std::string colorterm;        // COLORTERM
    bool noColor = false;         // NO_COLOR: the terminal's own colours, reverse video only
    EmulatorVariables emulator;   // what the terminal program says of itself
    std::string codeset;          // the terminal's character set; empty: from the locale
    AudioSource audio = nullptr;  // where the speakers come from; none: no sound
};

// The game in a text terminal: the 80 x 24 grid drawn with escape sequences in the
// terminal's character set (only what changed, each frame in one write), keys read in
// raw mode, the terminal given back on every way out.
class TerminalPlatform final : public Platform {
  public:
    explicit TerminalPlatform(TerminalOptions options);
    // With the terminal's capabilities already read from its database.
    TerminalPlatform(TerminalOptions options, TerminalCapabilities caps);
    ~TerminalPlatform() override;

    CellSize cellSize() const override { return {8, 16}; }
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

    // Bytes written to the terminal so far (frames, bells and the set-up sequences).
    std::uint64_t bytesWritten() const { return bytesWritten_; }
    // Writes what is not yet shown at once.
    void flush();

    // A change waits this long at most for more changes before it is written.
    static constexpr std::uint32_t frameMs = 16;

  private:
    void readInput(int timeoutMs);
    // While the terminal is smaller than the grid the game stands still: this blocks,
    // dropping what is typed, until it is large enough again or the game is to end; the
    // time it stood still is taken out of the millisecond counter.
    void standStillWhileTooSmall();
    void standStill();
    bool mustStandStill() const;
    void dropWhileStanding(std::deque<Event>& typed);
    void handleSignals();
    void queueClose();
    void querySize();
    void writeOut(const std::string& bytes);
    void expireEscape(std::uint32_t now);
    void closeIdleSpeakers();
    std::optional<int> untilSpeakersClose() const;
    // The sooner of `timeout` (milliseconds, -1: none) and our own deadlines: the end of
    // an escape sequence, the audio device to close.
    int ownTimeout(int timeout, std::uint32_t now) const;

    TerminalOptions options_;
    TerminalCapabilities caps_;
    TerminalCharset charset_;
    InputDecoder decoder_;
    CellGrid grid_;
    FrameWriter writer_;
    std::unique_ptr<TerminalModes> modes_;
    SpeakersOnDemand audio_;
    BeepSpacing beepSpacing_;
    std::deque<Event> events_;
    Caret caret_;

    bool dirty_ = false;
    std::uint32_t firstUnshownMs_ = 0;
    std::uint32_t lastFlushMs_ = 0;  // when a frame was last written
    std::uint32_t lastPollMs_ = 0;
    IdleRun idleRun_;
    bool inputEnded_ = false;
    bool closeQueued_ = false;
    bool windowClosed_ = false;
    bool suspended_ = false;  // given back to show a message
    bool outputBroken_ = false;
    int columns_ = terminalGridColumns;
    int rows_ = terminalGridRows;
    bool tooSmall_ = false;
    bool tooSmallShown_ = false;
    std::uint32_t stoodStillMs_ = 0;  // taken out of the clock the program sees
    std::uint64_t bytesWritten_ = 0;
    std::string frame_;
};

}  // namespace pekemaru::platform

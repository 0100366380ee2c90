#include "platform/terminal/backend.h"
#include "base/text.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>

namespace pekemaru::platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string{} : std::string{value};
}

FrameStyle styleFor(const TerminalCapabilities& caps, const TerminalOptions& options) {
    FrameStyle style;
    style.depth = chooseColorDepth(options.term, options.colorterm, caps.colors, caps.directColor,
                                   options.emulator, options.noColor);
    style.reverseOn = caps.reverse;
    style.eraseWithBackground = caps.backColorErase && caps.eraseCharacters;
    style.clearWithBackground = caps.backColorErase;
    style.clearLeavesWideRows = clearLeavesWideRows(options.term, options.emulator);
    style.hideCursor = caps.hideCursor;
    style.showCursor = caps.showCursor;
    style.caretShape = caps.caretBar;
    style.resetAttributes = caps.resetAttributes;
    return style;
}

// Written when the game takes the terminal: its own screen, the keypad sending the
// database's sequences, no wrapping at the last column, no cursor until the caret shows.
std::string enterSequence(const TerminalCapabilities& caps) {
    return caps.enterScreen + caps.keypadOn + caps.wrapOff + caps.hideCursor;
}

std::string leaveSequence(const TerminalCapabilities& caps) {
    std::string leave = caps.resetAttributes + caps.caretDefault + caps.wrapOn + caps.keypadOff;
    // Without a screen of its own the game's last picture would stay under the prompt.
    leave += caps.leaveScreen.empty() ? std::string("\x1b[H\x1b[2J") : caps.leaveScreen;
    leave += caps.showCursor;
    return leave;
}

std::string codesetFor(const TerminalOptions& options) {
    return options.codeset.empty() ? terminalCodeset() : options.codeset;
}

void writeAll(int fd, std::string_view bytes, bool& broken) {
    while (!bytes.empty() && !broken) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            broken = true;  // hung up: nothing more can be shown
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string terminalUnsuitable(const std::string& term, const TerminalCapabilities& caps) {
    if (caps.cursorAddressing) return {};
    return "the terminal type TERM=" + term +
           " cannot put the cursor on a chosen cell; play in a terminal such as xterm, or "
           "set TERM to the type of this terminal";
}

std::unique_ptr<Platform> openTerminalPlatform(AudioSource audio, std::string& failure) {
    const bool input = isatty(0) == 1;
    const bool output = isatty(1) == 1;
    if (!input || !output) {
        failure = !input && !output ? "standard input and output are not a terminal"
                  : !input          ? "standard input is not a terminal"
                                    : "standard output is not a terminal";
        return nullptr;
    }
    TerminalOptions options;
    options.audio = audio;
    options.term = environment("TERM");
    options.colorterm = environment("COLORTERM");
    options.emulator.xtermVersion = environment("XTERM_VERSION");
    options.emulator.vteVersion = environment("VTE_VERSION");
    options.emulator.mlterm = environment("MLTERM");
    options.emulator.konsoleVersion = environment("KONSOLE_VERSION");
    options.emulator.kittyWindowId = environment("KITTY_WINDOW_ID");
    options.emulator.multiplexer = !environment("TMUX").empty() || !environment("STY").empty();
    options.emulator.gnuScreen = !environment("STY").empty() && environment("TMUX").empty();
    options.noColor = !environment("NO_COLOR").empty();
    // The database is read once, for the check and for the platform.
    TerminalCapabilities caps = loadTerminalCapabilities(options.term);
    failure = terminalUnsuitable(options.term, caps);
    if (!failure.empty()) return nullptr;
    return std::make_unique<TerminalPlatform>(std::move(options), std::move(caps));
}

TerminalPlatform::TerminalPlatform(TerminalOptions options)
    : TerminalPlatform(options, loadTerminalCapabilities(options.term)) {}

TerminalPlatform::TerminalPlatform(TerminalOptions options, TerminalCapabilities caps)
    : options_(std::move(options)),
      caps_(std::move(caps)),
      charset_(codesetFor(options_)),
      decoder_(caps_.keys, charset_),
      writer_(styleFor(caps_, options_), charset_),
      audio_(options_.audio) {
    modes_ = std::make_unique<TerminalModes>(options_.inputFd, options_.outputFd,
                                             enterSequence(caps_), leaveSequence(caps_));
    bytesWritten_ += enterSequence(caps_).size();
    querySize();
    lastPollMs_ = milliseconds() - 1;
    lastFlushMs_ = milliseconds() - frameMs;
}

TerminalPlatform::~TerminalPlatform() {
    modes_.reset();
}

// ---- the display ----

void TerminalPlatform::drawRun(int row, int column, std::span<const DisplayCell> cells,
                               Rgb reverseGlyph) {
    idleRun_.end();
    grid_.drawRun(row, column, cells, reverseGlyph);
    dirty_ = true;
}

void TerminalPlatform::clear(Rgb color) {
    idleRun_.end();
    grid_.clear(color);
    dirty_ = true;
}

void TerminalPlatform::scrollUp() {
    idleRun_.end();
    grid_.scrollUp();
    dirty_ = true;
}

bool TerminalPlatform::paint(int x, int y, Rgb color) {
    idleRun_.end();
    const CellSize cell = cellSize();
    grid_.paint(x / cell.width, y / cell.height, color);
    dirty_ = true;
    return true;
}

void TerminalPlatform::setCaret(bool visible, int column, int row) {
    const Caret caret{visible, column, row};
    if (caret == caret_) return;
    idleRun_.end();
    caret_ = caret;
    dirty_ = true;
}

void TerminalPlatform::present() {
    if (!dirty_) return;
    idleRun_.end();
    const std::uint32_t now = milliseconds();
    if (firstUnshownMs_ == 0) firstUnshownMs_ = now | 1;
    // A screen is usually built by many calls in a row: they are written together when
    // the program next waits, or after one frame's time.
    if (now - firstUnshownMs_ >= frameMs) flush();
}

void TerminalPlatform::flush() {
    if (!dirty_) return;
    dirty_ = false;
    firstUnshownMs_ = 0;
    lastFlushMs_ = milliseconds();
    if (windowClosed_ || outputBroken_) return;
    if (suspended_) {
        modes_->reenter();
        suspended_ = false;
        writer_.forget();
    }
    frame_.clear();
    if (tooSmall_) {
        if (!tooSmallShown_) writer_.writeTooSmall(columns_, rows_, frame_);
        tooSmallShown_ = true;
    } else {
        tooSmallShown_ = false;
        writer_.write(grid_, caret_, columns_, frame_);
    }
    writeOut(frame_);
}

void TerminalPlatform::writeOut(const std::string& bytes) {
    if (bytes.empty()) return;
    bytesWritten_ += bytes.size();
    writeAll(options_.outputFd, bytes, outputBroken_);
}

void TerminalPlatform::querySize() {
    winsize size{};
    if (ioctl(options_.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    }
    tooSmall_ = columns_ < terminalGridColumns || rows_ < terminalGridRows;
}

// ---- events ----

bool TerminalPlatform::eventWaiting() {
    standStillWhileTooSmall();
    if (!events_.empty()) return true;
    const std::uint32_t now = milliseconds();
    if (dirty_ && firstUnshownMs_ != 0 && now - firstUnshownMs_ >= frameMs) flush();
    // The terminal is looked at once a millisecond at most: a clock read costs nanoseconds,
    // a poll a system call.
    if (now != lastPollMs_) {
        lastPollMs_ = now;
        readInput(0);
        expireEscape(now);
        standStillWhileTooSmall();  // the terminal may have shrunk meanwhile
    }
    return !events_.empty();
}

bool TerminalPlatform::takeEvent(Event& event) {
    standStillWhileTooSmall();
    if (events_.empty() && !eventWaiting()) return false;
    event = std::move(events_.front());
    events_.pop_front();
    idleRun_.end();
    return true;
}

bool TerminalPlatform::waitEvent(std::uint32_t deadline) {
    idleRun_.end();
    flush();
    for (;;) {
        standStillWhileTooSmall();
        if (!events_.empty()) return true;
        const std::uint32_t now = milliseconds();
        expireEscape(now);
        if (!events_.empty()) return true;
        closeIdleSpeakers();
        const auto remaining = static_cast<std::int32_t>(deadline - now);
        if (remaining <= 0) {
            readInput(0);
            return !events_.empty();
        }
        readInput(ownTimeout(remaining, now));
        lastPollMs_ = milliseconds();
    }
}

void TerminalPlatform::idle(bool waitingForKey) {
    standStillWhileTooSmall();
    if (!idleRun_.batch(waitingForKey) || !events_.empty()) {
        // Busy: what the program drew is written at once, then at most once a frame
        // however many batches of statements draw meanwhile (a listing scrolls thousands
        // of lines a frame).
        if (dirty_ && milliseconds() - lastFlushMs_ >= frameMs) flush();
        return;
    }
    flush();
    // The program sits in a polling loop: block until input, a signal or a deadline of
    // ours; input ends the block at once, so a key is still taken as soon as it arrives.
    closeIdleSpeakers();
    readInput(ownTimeout(-1, milliseconds()));
    lastPollMs_ = milliseconds();
    expireEscape(lastPollMs_);
    standStillWhileTooSmall();
}

void TerminalPlatform::standStillWhileTooSmall() {
    if (modes_->signalsPending()) handleSignals();
    if (tooSmall_) [[unlikely]]
        standStill();
}

bool TerminalPlatform::mustStandStill() const {
    return tooSmall_ && !closeQueued_ && !windowClosed_ && !outputBroken_ && !inputEnded_;
}

void TerminalPlatform::standStill() {
    if (!mustStandStill()) return;
    const std::uint32_t began = milliseconds();
    if (!tooSmallShown_) dirty_ = true;
    flush();
    while (mustStandStill()) {
        closeIdleSpeakers();
        readInput(untilSpeakersClose().value_or(-1));
    }
    // A sequence begun while standing was typed then: it is dropped with its keys.
    decoder_.reset();
    stoodStillMs_ += milliseconds() - began;
    lastPollMs_ = milliseconds();
}

// Keys typed while the game stands still are dropped; Ctrl+C ends the game, as closing
// the terminal does (the break report could not be seen).
void TerminalPlatform::dropWhileStanding(std::deque<Event>& typed) {
    for (const Event& event : typed) {
        if (event.kind == EventKind::Characters && event.bytes.find('\x03') != std::string::npos)
            queueClose();
    }
    typed.clear();
}

int TerminalPlatform::ownTimeout(int timeout, std::uint32_t now) const {
    const auto sooner = [&timeout](long long ms) {
        const int bounded = static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
        timeout = timeout < 0 ? bounded : std::min(timeout, bounded);
    };
    // A lone Escape counts as the key once its sequence has had time to follow.
    if (const auto escapeEnd = decoder_.deadline())
        sooner(static_cast<std::int32_t>(*escapeEnd - now));
    if (const std::optional<int> close = untilSpeakersClose()) sooner(*close);
    return timeout;
}

void TerminalPlatform::expireEscape(std::uint32_t now) {
    const auto deadline = decoder_.deadline();
    if (deadline && static_cast<std::int32_t>(now - *deadline) >= 0) decoder_.expire(now, events_);
}

void TerminalPlatform::readInput(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    const bool readTerminal = !inputEnded_ && !windowClosed_;
    if (readTerminal) fds[count++] = {options_.inputFd, POLLIN, 0};
    const nfds_t wakeIndex = count;
    fds[count++] = {modes_->wakeFd(), POLLIN, 0};
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready <= 0) return;
    // Typed while the terminal was too small, also when a signal ends the standing.
    bool dropTyped = tooSmall_;
    if (fds[wakeIndex].revents != 0) handleSignals();
    dropTyped = dropTyped || tooSmall_;
    if (!readTerminal || fds[0].revents == 0) return;
    char buffer[4096];
    const ssize_t n =
        (fds[0].revents & POLLIN) != 0 ? ::read(options_.inputFd, buffer, sizeof buffer) : 0;
    if (n > 0) {
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        if (dropTyped) {
            std::deque<Event> typed;
            decoder_.feed(bytes, milliseconds(), typed);
            dropWhileStanding(typed);
            return;
        }
        decoder_.feed(bytes, milliseconds(), events_);
        if (decoder_.takeDropped() > 0) beep();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of input or a hang-up: as if the window was closed.
        inputEnded_ = true;
        queueClose();
    }
}

void TerminalPlatform::handleSignals() {
    const SignalNotes notes = modes_->takeSignals();
    if (notes.interrupt && mustStandStill()) {
        queueClose();
    } else if (notes.interrupt) {
        Event event;
        event.kind = EventKind::Characters;
        event.bytes = "\x03";
        events_.push_back(std::move(event));
    }
    if (notes.hangup) {
        inputEnded_ = true;
        outputBroken_ = true;
    }
    if (notes.hangup || notes.terminate) queueClose();
    if (notes.resized || notes.resumed) {
        querySize();
        writer_.forget();
        tooSmallShown_ = false;
        dirty_ = true;
        flush();
    }
}

void TerminalPlatform::queueClose() {
    if (closeQueued_) return;
    closeQueued_ = true;
    Event event;
    event.kind = EventKind::Close;
    events_.push_back(std::move(event));
}

void TerminalPlatform::closeWindow() {
    flush();
    windowClosed_ = true;
    modes_->restore();
    queueClose();
}

// ---- clocks ----

std::uint32_t TerminalPlatform::milliseconds() {
    using namespace std::chrono;
    const auto elapsed =
        duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(elapsed) - stoodStillMs_;
}

TimeOfDay TerminalPlatform::localTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

// ---- sound ----

WaveLoad TerminalPlatform::loadWave(const std::string& path) {
    idleRun_.end();
    flush();  // reading and converting the file takes a while (and loading the speakers)
    Speakers* speakers = audio_.get();
    if (speakers == nullptr) return {std::nullopt, WaveProblem::NoAudioOutput};
    return speakers->loadWave(path);
}

// A sound to play was loaded through the speakers: they are open by then, and without
// them there is nothing to play or stop.
void TerminalPlatform::playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    idleRun_.end();
    standStillWhileTooSmall();
    flush();  // the screen shows what the sound belongs to
    // SIGTERM and SIGHUP end the program whatever it waits for; the break key keeps its
    // place after the sound.
    if (Speakers* speakers = audio_.opened())
        speakers->playToEnd(sound, fromMs, toMs, [this] { return modes_->endRequested(); });
}

void TerminalPlatform::startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    idleRun_.end();
    flush();
    if (Speakers* speakers = audio_.opened()) speakers->startSound(sound, fromMs, toMs);
}

void TerminalPlatform::stopSound() {
    if (Speakers* speakers = audio_.opened()) speakers->stopSound();
}

bool TerminalPlatform::soundPlaying() {
    Speakers* speakers = audio_.opened();
    return speakers != nullptr && speakers->soundPlaying();
}

void TerminalPlatform::closeIdleSpeakers() {
    if (Speakers* speakers = audio_.opened()) speakers->closeIfDue();
}

std::optional<int> TerminalPlatform::untilSpeakersClose() const {
    const Speakers* speakers = audio_.opened();
    return speakers != nullptr ? speakers->millisecondsUntilClose() : std::nullopt;
}

// The terminal's own bell, heard where the terminal is (also over a remote login).
void TerminalPlatform::beep() {
    idleRun_.end();
    if (!beepSpacing_.due(milliseconds())) return;
    flush();
    if (windowClosed_ || suspended_) return;
    writeOut(caps_.alert);
}

// ---- messages ----

void TerminalPlatform::showMessage(std::string_view title, std::string_view text) {
    flush();
    if (!windowClosed_) {
        modes_->restore();
        suspended_ = true;
    }
    std::string line = charset_.fromCp932(title) + ": " + withLineFeeds(charset_.fromCp932(text));
    if (line.empty() || line.back() != '\n') line += '\n';
    bool broken = false;
    writeAll(options_.messageFd, line, broken);
}

}  // namespace pekemaru::platform

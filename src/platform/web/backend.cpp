#include "platform/web/backend.h"
#include "base/text.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>

#include "platform/audio/wave_header.h"
#include "platform/audio/wave_sound.h"
#include "platform/codepage/cp932.h"
#include "platform/web/page_input.h"

namespace pekemaru::platform {

namespace {

std::string typeOnly(web::GameMessage type) {
    return std::string(1, static_cast<char>(type));
}

// What a whole screen begins with: the protocol's version and the grid's geometry.
std::string screenMessage() {
    std::string message = typeOnly(web::GameMessage::Screen);
    message += static_cast<char>(web::protocolVersion);
    message += static_cast<char>(web::gridColumns);
    message += static_cast<char>(web::gridRows);
    message += static_cast<char>(web::cellWidth);
    message += static_cast<char>(web::cellHeight);
    return message;
}

void appendU16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void appendU32(std::string& out, std::uint32_t value) {
    appendU16(out, value & 0xFFFF);
    appendU16(out, value >> 16);
}

// The name the page fetches a sound by: the file's base name in lower case (the server
// serves the folder's sounds by fixed lower-case names, matching the files' case freely).
std::string soundName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

}  // namespace

WebPlatform::WebPlatform(WebOptions options)
    : options_(std::move(options)),
      buffer_(std::make_unique_for_overwrite<char[]>(web::maxMessageBytes)) {
    outbox_.add(screenMessage());
    screen_.clear(Rgb{}, outbox_);
    sentCaret_ = caretMessage();
    sentLineInput_ = lineInputMessage();
    dirty_ = true;
    flush();
    lastPollMs_ = milliseconds() - 1;
}

WebPlatform::~WebPlatform() {
    flush();
    if (options_.fd >= 0) ::close(options_.fd);
}

// ---- the display ----

void WebPlatform::changed() {
    idleRun_.end();
    dirty_ = true;
}

void WebPlatform::drawRun(int row, int column, std::span<const DisplayCell> cells,
                          Rgb reverseGlyph) {
    screen_.drawRun(row, column, cells, reverseGlyph, outbox_);
    changed();
}

void WebPlatform::clear(Rgb color) {
    screen_.clear(color, outbox_);
    changed();
}

void WebPlatform::scrollUp() {
    screen_.scrollUp(outbox_);
    changed();
}

bool WebPlatform::paint(int x, int y, Rgb color) {
    screen_.paint(x, y, color, outbox_);
    changed();
    return true;
}

void WebPlatform::setCaret(bool visible, int column, int row) {
    if (visible == caretVisible_ && column == caretColumn_ && row == caretRow_) return;
    caretVisible_ = visible;
    caretColumn_ = column;
    caretRow_ = row;
    changed();
}

void WebPlatform::setLineInput(bool active) {
    if (active == lineInput_) return;
    lineInput_ = active;
    changed();
}

std::string WebPlatform::caretMessage() const {
    std::string message = typeOnly(web::GameMessage::Caret);
    message += static_cast<char>(caretVisible_ ? 1 : 0);
    message += static_cast<char>(std::clamp(caretColumn_, 0, web::gridColumns - 1));
    message += static_cast<char>(std::clamp(caretRow_, 0, web::gridRows - 1));
    return message;
}

std::string WebPlatform::lineInputMessage() const {
    std::string message = typeOnly(web::GameMessage::LineInput);
    message += static_cast<char>(lineInput_ ? 1 : 0);
    return message;
}

void WebPlatform::present() {
    if (!dirty_) return;
    idleRun_.end();
    const std::uint32_t now = milliseconds();
    if (firstUnsentMs_ == 0) firstUnsentMs_ = now | 1;
    // A screen is built by many calls in a row: they are sent together when the program
    // next waits, or after one frame's time.
    if (now - firstUnsentMs_ >= frameMs) flush();
}

void WebPlatform::flush() {
    if (!dirty_ && outbox_.empty()) return;
    dirty_ = false;
    firstUnsentMs_ = 0;
    // The caret and line input go last: they belong to the screen just drawn.
    std::string caret = caretMessage();
    if (caret != sentCaret_) {
        outbox_.add(caret);
        sentCaret_ = std::move(caret);
    }
    std::string lineInput = lineInputMessage();
    if (lineInput != sentLineInput_) {
        outbox_.add(lineInput);
        sentLineInput_ = std::move(lineInput);
    }
    for (const std::string& message : outbox_.take())
        send(message);
}

void WebPlatform::send(const std::string& message) {
    while (!socketClosed_ && !windowClosed_) {
        const ssize_t n = ::send(options_.fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            bytesSent_ += message.size();
            ++messagesSent_;
            return;
        }
        if (errno == EINTR) {
            // A signal while the server does not read: when it asks the game to end, what
            // is left unsent does not matter any more.
            if (termination_.requested()) {
                handleTermination();
                return;
            }
            continue;
        }
        // Gone (EPIPE, ECONNRESET) or unusable: as a terminal that hung up.
        socketClosed_ = true;
        queueClose();
    }
}

void WebPlatform::sendWholeScreen() {
    flush();
    outbox_.add(screenMessage());
    screen_.writeWhole(outbox_);
    outbox_.add(caretMessage());
    outbox_.add(lineInputMessage());
    if (soundPlaying()) {
        // The rest of the sound, from where it is now.
        PlayingSound rest = sound_;
        const std::uint32_t played = milliseconds() - sound_.startedMs;
        rest.fromMs += played;
        rest.spanMs -= played;
        sendSound(web::GameMessage::SoundStart, rest);
    }
    for (const std::string& message : outbox_.take())
        send(message);
}

// ---- events ----

bool WebPlatform::eventWaiting() {
    if (!events_.empty()) return true;
    if (termination_.requested()) handleTermination();
    const std::uint32_t now = milliseconds();
    if (dirty_ && firstUnsentMs_ != 0 && now - firstUnsentMs_ >= frameMs) flush();
    // The socket is looked at once a millisecond at most: a clock read costs nanoseconds,
    // a poll a system call.
    if (now != lastPollMs_) {
        lastPollMs_ = now;
        readInput(0);
    }
    return !events_.empty();
}

bool WebPlatform::takeEvent(Event& event) {
    if (events_.empty() && !eventWaiting()) return false;
    event = std::move(events_.front());
    events_.pop_front();
    idleRun_.end();
    return true;
}

bool WebPlatform::waitEvent(std::uint32_t deadline) {
    idleRun_.end();
    flush();
    for (;;) {
        if (!events_.empty()) return true;
        const auto remaining = static_cast<std::int32_t>(deadline - milliseconds());
        if (remaining <= 0) {
            readInput(0);
            return !events_.empty();
        }
        readInput(remaining);
        lastPollMs_ = milliseconds();
    }
}

void WebPlatform::idle(bool waitingForKey) {
    flush();
    if (!idleRun_.batch(waitingForKey) || !events_.empty()) return;
    // The program sits in a polling loop: block until a message or a signal; nothing of
    // ours is due later (drawing was sent above, sounds play on the page).
    ++waitsWithoutTimeout_;
    readInput(-1);
    lastPollMs_ = milliseconds();
}

void WebPlatform::readInput(int timeoutMs) {
    if (termination_.requested()) {
        handleTermination();
        if (timeoutMs != 0) timeoutMs = 0;
    }
    pollfd fds[2];
    nfds_t count = 0;
    const bool readSocket = !socketClosed_ && events_.size() < maxQueuedEvents;
    if (readSocket) fds[count++] = {options_.fd, POLLIN, 0};
    const nfds_t wakeIndex = count;
    if (termination_.wakeFd() >= 0) fds[count++] = {termination_.wakeFd(), POLLIN, 0};
    // Nothing left to wait for: the program is ending anyway.
    if (closeQueued_ && timeoutMs < 0) timeoutMs = 0;
    if (options_.block && timeoutMs != 0) {
        options_.block(timeoutMs);
        timeoutMs = 0;
    }
    const int ready = ::poll(fds, count, timeoutMs);
    if (ready <= 0) return;
    if (wakeIndex < count && fds[wakeIndex].revents != 0) {
        termination_.drain();
        handleTermination();
    }
    if (!readSocket || fds[0].revents == 0) return;
    if ((fds[0].revents & POLLIN) != 0) readMessages();
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !socketClosed_) {
        // Messages sent before the close are read above; then it ends as a hang-up.
        readMessages();
        socketClosed_ = true;
        queueClose();
    }
}

void WebPlatform::readMessages() {
    for (int i = 0; i < messagesPerRead && !socketClosed_ && events_.size() < maxQueuedEvents;
         ++i) {
        // MSG_TRUNC: the length of the whole message, also when it did not fit.
        const ssize_t n =
            ::recv(options_.fd, buffer_.get(), web::maxMessageBytes, MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            socketClosed_ = true;
            queueClose();
            return;
        }
        if (static_cast<std::size_t>(n) > web::maxMessageBytes) {
            ++ignoredMessages_;  // longer than any message may be
            continue;
        }
        // An empty message is also what the end of the stream reads as: POLLHUP tells.
        if (n == 0) {
            pollfd hang{options_.fd, POLLIN, 0};
            if (::poll(&hang, 1, 0) > 0 && (hang.revents & POLLHUP) != 0) {
                socketClosed_ = true;
                queueClose();
                return;
            }
            ++ignoredMessages_;
            continue;
        }
        const PageInput input =
            readPageMessage(std::string_view(buffer_.get(), static_cast<std::size_t>(n)), events_);
        switch (input.kind) {
            case PageInput::Kind::Ignored:
                ++ignoredMessages_;
                break;
            case PageInput::Kind::Resend:
                sendWholeScreen();
                break;
            case PageInput::Kind::RoundStart:
                startRound(*input.round);
                break;
            case PageInput::Kind::Events:
            case PageInput::Kind::Dropped:
            case PageInput::Kind::Size:
            case PageInput::Kind::PageGone:
                break;
        }
        // What code page 932 cannot hold is dropped with an alert, as typed in a window.
        if (input.dropped > 0) beep();
    }
}

// ---- a classroom ----

void WebPlatform::progress(const Progress& where) {
    screenShown_ = where.screen;
    flush();  // the screen the step shows goes first
    std::string message(1, static_cast<char>(web::ProgressMessage::Progress));
    message += static_cast<char>(where.screen);
    for (const int small : {where.question, where.given, static_cast<int>(where.outcome),
                            where.right, where.correct, where.accuracy, where.multiplier})
        message += static_cast<char>(std::clamp(small, 0, 255));
    for (const int number : {where.score, where.streakBonus, where.finalScore})
        appendU32(message, static_cast<std::uint32_t>(number));
    if (where.screen == GameScreen::Question) {
        // The texts as the page would read them, each cut to what a message can hold.
        const auto appendText = [&message](std::string_view cp932) {
            std::string text = cp932ToUtf8(cp932);
            if (text.size() > web::maxTextBytes) text.resize(web::maxTextBytes);
            appendU16(message, static_cast<std::uint32_t>(text.size()));
            message += text;
        };
        appendText(where.questionText);
        for (std::size_t i = 0; i < 5; ++i)
            appendText(i < where.choices.size() ? where.choices[i] : std::string_view{});
    }
    send(message);
}

std::optional<RoundDraw> WebPlatform::takeRoundDraw() {
    return std::exchange(roundDraw_, std::nullopt);
}

// A round starts: its draw is kept for the game it is for, and a game waiting on the
// title starts it as a key would.
void WebPlatform::startRound(const RoundDraw& draw) {
    roundDraw_ = draw;
    if (screenShown_ != GameScreen::Title) return;
    Event event;
    event.kind = EventKind::Characters;
    event.bytes = " ";
    events_.push_back(std::move(event));
}

void WebPlatform::handleTermination() {
    queueClose();
}

void WebPlatform::queueClose() {
    if (closeQueued_) return;
    closeQueued_ = true;
    Event event;
    event.kind = EventKind::Close;
    events_.push_back(std::move(event));
}

void WebPlatform::closeWindow() {
    flush();
    outbox_.add(typeOnly(web::GameMessage::Close));
    for (const std::string& message : outbox_.take())
        send(message);
    windowClosed_ = true;
    queueClose();
}

// ---- clocks ----

std::uint32_t WebPlatform::milliseconds() {
    if (options_.clock) return options_.clock();
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TimeOfDay WebPlatform::localTime() {
    if (options_.localTime) return options_.localTime();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

// ---- sound ----

WaveLoad WebPlatform::loadWave(const std::string& path) {
    idleRun_.end();
    flush();
    // Only measured here, from the header: the page fetches the file and plays it, so no
    // decoder (and no audio module) is loaded for it.
    WaveLoad load = measureWaveFile(path);
    if (load.sound) load.sound->name = path;
    return load;
}

void WebPlatform::sendSound(web::GameMessage type, const PlayingSound& sound) {
    std::string message = typeOnly(type);
    appendU32(message, sound.fromMs);
    appendU32(message, sound.fromMs + sound.spanMs);
    message += sound.name;
    outbox_.add(std::move(message));
}

void WebPlatform::startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    idleRun_.end();
    flush();
    sound_ = {true, soundName(sound.name), fromMs, playedMilliseconds(sound, fromMs, toMs),
              milliseconds()};
    sendSound(web::GameMessage::SoundStart, sound_);
    flush();
}

void WebPlatform::playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    idleRun_.end();
    flush();
    sound_ = {false, soundName(sound.name), fromMs, playedMilliseconds(sound, fromMs, toMs),
              milliseconds()};
    sendSound(web::GameMessage::SoundToEnd, sound_);
    flush();
    // The page plays it as it arrives: the game waits the span on its own clock, reading
    // the socket meanwhile, so that a closed socket or SIGTERM ends the wait.
    const std::uint32_t end = sound_.startedMs + sound_.spanMs;
    while (!closeQueued_) {
        const auto remaining = static_cast<std::int32_t>(end - milliseconds());
        if (remaining <= 0) break;
        readInput(remaining);
    }
    lastPollMs_ = milliseconds();
}

void WebPlatform::stopSound() {
    if (!sound_.active) return;
    sound_.active = false;
    outbox_.add(typeOnly(web::GameMessage::SoundStop));
    dirty_ = true;
}

bool WebPlatform::soundPlaying() {
    if (!sound_.active) return false;
    if (milliseconds() - sound_.startedMs >= sound_.spanMs) sound_.active = false;
    return sound_.active;
}

void WebPlatform::beep() {
    idleRun_.end();
    if (!beepSpacing_.due(milliseconds())) return;
    outbox_.add(typeOnly(web::GameMessage::Beep));
    dirty_ = true;
    flush();
}

// ---- messages ----

void WebPlatform::showMessage(std::string_view title, std::string_view text) {
    flush();
    const std::string titleText = cp932ToUtf8(title);
    const std::string bodyText = withLineFeeds(cp932ToUtf8(text));
    std::string message = typeOnly(web::GameMessage::Message);
    const std::size_t titleBytes = std::min<std::size_t>(titleText.size(), 1024);
    appendU16(message, static_cast<std::uint32_t>(titleBytes));
    message += titleText.substr(0, titleBytes);
    message += bodyText.substr(0, web::maxMessageBytes - message.size());
    outbox_.add(std::move(message));
    flush();
    // Also where the server keeps the game's standard error.
    std::string line = titleText + ": " + bodyText;
    if (line.empty() || line.back() != '\n') line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(options_.messageFd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace pekemaru::platform

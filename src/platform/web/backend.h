#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/beep_spacing.h"
#include "platform/idle_run.h"
#include "platform/platform.h"
#include "platform/web/shown_screen.h"
#include "platform/web/termination.h"

namespace pekemaru::platform {

struct WebOptions {
    int fd = -1;        // a SOCK_SEQPACKET socket to the server; the backend owns it
    int messageFd = 2;  // where showMessage also writes
    // For tests: a clock of their own, and what happens instead of blocking. `block` is
    // called with how long the backend would block (-1: no timeout) and may send
    // messages to the game or move the clock; the backend then looks without blocking.
    std::function<std::uint32_t()> clock;
    std::function<TimeOfDay()> localTime;
    std::function<void(int timeoutMs)> block;
};

// The game in a browser: the display, sounds and keys as the messages of
// platform/web/protocol.h over a socket to the classroom server, which relays them to
// the page. Nothing is drawn or played here: the page does it. A closed socket, SIGTERM,
// SIGHUP or SIGINT ends the program as a closed window does.
class WebPlatform final : public Platform {
  public:
    explicit WebPlatform(WebOptions options);
    ~WebPlatform() override;

    CellSize cellSize() const override { return {web::cellWidth, web::cellHeight}; }
    void drawRun(int row, int column, std::span<const DisplayCell> cells,
                 Rgb reverseGlyph) override;
    void clear(Rgb color) override;
    void scrollUp() override;
    bool paint(int x, int y, Rgb color) override;
    void setCaret(bool visible, int column, int row) override;
    void setLineInput(bool active) override;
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
    bool setIsTheRooms() const override { return true; }  // the teacher chooses it

    // Sends what is not yet sent at once.
    void flush();

    // For tests and measurements.
    std::uint64_t bytesSent() const { return bytesSent_; }
    std::uint64_t messagesSent() const { return messagesSent_; }
    // Waits for input with no timeout (the program waiting for a key), and messages from
    // the page that were ignored.
    std::uint64_t waitsWithoutTimeout() const { return waitsWithoutTimeout_; }
    std::uint64_t ignoredMessages() const { return ignoredMessages_; }

    // Drawing waits this long at most for more drawing before it is sent.
    static constexpr std::uint32_t frameMs = 16;
    // Messages read from the socket at most per look: a flood waits in the socket.
    static constexpr int messagesPerRead = 256;
    // Events queued at most: past it the socket is not read until the program has taken
    // some, so that a flood of keys waits in the socket (and at the server) instead of
    // in this process's memory.
    static constexpr std::size_t maxQueuedEvents = 1024;

  private:
    struct PlayingSound {
        bool active = false;
        std::string name;
        std::uint32_t fromMs = 0;
        std::uint32_t spanMs = 0;
        std::uint32_t startedMs = 0;
    };

    void changed();
    // Looks for messages and signals; blocks up to `timeoutMs` (-1: no timeout) first.
    void readInput(int timeoutMs);
    void readMessages();
    void handleTermination();
    void queueClose();
    void sendWholeScreen();
    void startRound(const RoundDraw& draw);
    void sendSound(web::GameMessage type, const PlayingSound& sound);
    void send(const std::string& message);
    std::string caretMessage() const;
    std::string lineInputMessage() const;

    WebOptions options_;
    TerminationRequests termination_;
    ShownScreen screen_;
    Outbox outbox_;
    std::deque<Event> events_;
    BeepSpacing beepSpacing_;
    IdleRun idleRun_;
    PlayingSound sound_;
    GameScreen screenShown_ = GameScreen::Opening;  // where the game last said it was
    std::optional<RoundDraw> roundDraw_;

    bool caretVisible_ = false;
    int caretColumn_ = 0;
    int caretRow_ = 0;
    bool lineInput_ = false;
    std::string sentCaret_;      // the last Caret message sent
    std::string sentLineInput_;  // the last LineInput message sent

    bool dirty_ = false;
    std::uint32_t firstUnsentMs_ = 0;
    std::uint32_t lastPollMs_ = 0;
    bool socketClosed_ = false;
    bool closeQueued_ = false;
    bool windowClosed_ = false;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t messagesSent_ = 0;
    std::uint64_t waitsWithoutTimeout_ = 0;
    std::uint64_t ignoredMessages_ = 0;
    std::unique_ptr<char[]> buffer_;  // one message read; touched only as far as it is used
};

}  // namespace pekemaru::platform

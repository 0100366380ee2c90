/*
 * Turns every wait of the game into a turn of the page, so that both ends of the socket run in one
 * process without waiting on each other. At each wait the messages sent so far are read and drawn,
 * the test's hook runs, the page's script acts on the fresh screen, and its events go back as
 * protocol messages. The page's descriptor is the state all of this shares: -1 means the page has
 * gone, after which nothing is sent or read and only the clock moves.
 */
#include "web_bridge.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/codepage/cp932.h"

namespace pekemaru::testing {

namespace {

// Draws what the game sends on the headless page.
class PageDrawing final : public GameMessageHandler {
  public:
    explicit PageDrawing(platform::Platform& page) : page_(page) {}
    void cells(int row, int column, std::span<const platform::DisplayCell> cells,
               platform::Rgb reverseGlyph) override {
        page_.drawRun(row, column, cells, reverseGlyph);
    }
    void clear(platform::Rgb color) override { page_.clear(color); }
    void scroll() override { page_.scrollUp(); }
    void paint(int x, int y, platform::Rgb color) override { page_.paint(x, y, color); }
    void caret(bool visible, int column, int row) override { page_.setCaret(visible, column, row); }
    void lineInput(bool active) override { page_.setLineInput(active); }

  private:
    platform::Platform& page_;
};

// The cast matters where char is signed: the byte 0x8A of a double-byte character would be -118
// and pass for a control code. Second bytes in code page 932 start at 0x40 and skip 0x7F, so whole
// characters never match.
bool controlCodes(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

}  // namespace

WebBridge::WebBridge() {
    int fds[2];
    // SOCK_SEQPACKET keeps message boundaries, so one recv gives one message and no length prefix
    // is needed.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
    pageFd_ = fds[1];
    platform::WebOptions options;
    options.fd = fds[0];
    // These callbacks hold this, so the bridge must stay at its address as long as the game
    // exists.
    options.clock = [this] { return page.now(); };
    options.localTime = [this] { return page.localTime(); };
    options.block = [this](int timeoutMs) { block(timeoutMs); };
    game_ = std::make_unique<platform::WebPlatform>(std::move(options));
    // Takes in whatever the backend sent while it was being built.
    receive();
}

WebBridge::~WebBridge() {
    // The game goes first, while the page's end of the socket is still open and everything its
    // callbacks use still exists.
    game_.reset();
    if (pageFd_ >= 0) close(pageFd_);
}

void WebBridge::send(std::string_view message) {
    if (pageFd_ < 0) return;
    ::send(pageFd_, message.data(), message.size(), MSG_NOSIGNAL);
}

void WebBridge::hangUp() {
    if (pageFd_ < 0) return;
    close(pageFd_);
    // Makes a second call, and the destructor, leave the descriptor alone; its number may by then
    // belong to another file.
    pageFd_ = -1;
}

void WebBridge::receive() {
    if (pageFd_ < 0) return;
    PageDrawing drawing(page);
    std::string buffer(web::maxMessageBytes, '\0');
    for (;;) {
        // The game is itself waiting at this point, so a blocking read on an empty queue would
        // never return.
        const ssize_t n = recv(pageFd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        // Covers an empty queue, an error and a closed end alike, and guarantees below that
        // message[0] exists.
        if (n <= 0) break;
        const std::string_view message(buffer.data(), static_cast<std::size_t>(n));
        // What the game tells the server stays with the server, as the server keeps it.
        const auto type = static_cast<std::uint8_t>(message[0]);
        if (type >= web::firstProgressType && type <= web::lastProgressType) {
            progress.emplace_back(message);
            continue;
        }
        // Asked before the message is applied, so the very first screen, with a count of 0, is not
        // taken for a resend. Each later one starts a new copy, which then receives the same
        // messages as the main screen.
        if (message[0] == static_cast<char>(web::GameMessage::Screen) && screen.screens() > 0)
            sinceResend = std::make_unique<WebScreen>();
        if (!screen.apply(message)) throw std::runtime_error("malformed message from the game");
        if (sinceResend) sinceResend->apply(message);
        decodeGameMessage(message, drawing);
    }
    page.present();
}

void WebBridge::sendEvents() {
    // During line input the page's text field commits what the input method composed,
    // as one text; keys without text (Enter, Backspace) still go as keys.
    std::string composing;
    // Has to run before anything else is sent, or a key would overtake the text typed before it.
    // Typing ぺ, け, 丸 and Enter during line input sends one composed message with ぺけ丸, then "\r" by
    // itself.
    const auto commit = [&] {
        if (composing.empty()) return;
        send(composedMessage(composing));
        ++composed_;
        composing.clear();
    };
    platform::Event event;
    while (pageFd_ >= 0 && page.takeEvent(event)) {
        switch (event.kind) {
            case platform::EventKind::Characters:
                if (screen.lineInputActive() && !controlCodes(event.bytes)) {
                    composing += platform::cp932ToUtf8(event.bytes);
                } else {
                    commit();
                    send(charactersMessage(platform::cp932ToUtf8(event.bytes)));
                }
                break;
            case platform::EventKind::KeyDown:
                commit();
                send(keyMessage(event.key, event.shift));
                break;
            case platform::EventKind::Close:
                // The text must go out before hangUp, since send does nothing afterwards.
                commit();
                hangUp();
                break;
            default:
                break;
        }
    }
    // Text still gathered when the queue runs empty would be lost with the local string.
    commit();
}

void WebBridge::block(int timeoutMs) {
    ++blocks_;
    receive();
    if (onBlock) onBlock(timeoutMs);
    // Asked after the hook, which may itself have hung up.
    if (pageFd_ < 0) {
        // Nobody is left to act: the time the game waits passes.
        page.advanceClock(timeoutMs < 0 ? 10 : static_cast<std::uint32_t>(timeoutMs));
        return;
    }
    // No timeout becomes 2^30 ms, about 12 days of the virtual clock, because waitEvent takes a
    // deadline.
    const std::uint32_t wait = timeoutMs < 0 ? (1u << 30) : static_cast<std::uint32_t>(timeoutMs);
    page.waitEvent(page.now() + wait);
    sendEvents();
}

}  // namespace pekemaru::testing

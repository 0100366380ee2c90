/*
 * Relays messages between one game's socket and the page that plays it, and ends both in order.
 * Packets from the game go through readGame() and fromGame() to the page or the owner; messages
 * from the page pass the checks in fromPage() and queue in toGame_, which writeGame() sends one at
 * a time. A session whose page closes is Held until another attaches or the hold time runs out.
 * Every end goes through closeGame(), and since callbacks can still arrive after it, the handlers
 * check for State::Ended first.
 */
#include "classroom/game_session.h"

#include <sys/socket.h>

#include "classroom/carrier.h"

namespace pekemaru::classroom {

namespace {

std::string messageOf(std::uint8_t type, std::string_view text) {
    std::string message(1, static_cast<char>(type));
    message += text;
    return message;
}

}  // namespace

// Takes over gameSocket, which must be a connected sequenced-packet socket. incoming_ has one byte
// more than the longest allowed message, so a message too long by one byte arrives whole and is
// caught by its size, and a longer one is flagged as cut.
GameSession::GameSession(asio::io_context& io, SessionOwner& owner, const SessionLimits& limits,
                         int number, pid_t pid, int gameSocket, std::string token,
                         std::string address)
    : owner_(owner),
      limits_(limits),
      number_(number),
      pid_(pid),
      game_(io, asio::generic::seq_packet_protocol(AF_UNIX, 0), gameSocket),
      token_(std::move(token)),
      address_(std::move(address)),
      holdTimer_(io),
      keys_(limits.keysPerSecond, limits.keyBurst, TokenBucket::Clock::now()),
      patience_(limits.patienceRegained, limits.patience, TokenBucket::Clock::now()),
      incoming_(carrier::maxMessage + 1) {}

void GameSession::start() {
    readGame();
}

// Makes `page` the session's only page, whether it is the first, a returning one or one opened
// elsewhere while another is still connected.
void GameSession::attach(std::shared_ptr<PageLink> page) {
    if (state_ == State::Ended) {
        page->finish(messageOf(carrier::gameEnded, ""));
        return;
    }
    if (page_) {
        // page_ is emptied before finish(), so when the old link reports its closing, pageClosed()
        // sees that it is not the current page and does not put the session on hold.
        const std::shared_ptr<PageLink> old = std::move(page_);
        old->finish(messageOf(carrier::notice, lessonText("notice.elsewhere", language_)));
    }
    holdTimer_.cancel();
    page_ = std::move(page);
    // The callbacks hold weak pointers, so the page and the session do not keep each other alive
    // in a cycle.
    std::weak_ptr<GameSession> weak = weak_from_this();
    std::weak_ptr<PageLink> weakPage = page_;
    page_->start({
        .message =
            [weak, weakPage](std::string_view message, bool binary) {
                const auto self = weak.lock();
                const auto link = weakPage.lock();
                if (self && link) self->fromPage(link, message, binary);
            },
        .closed =
            [weak, weakPage](bool brokeProtocol) {
                const auto self = weak.lock();
                const auto link = weakPage.lock();
                if (!self || !link) return;
                // Only the current page's broken protocol ends the game; a replaced page's is
                // passed to pageClosed(), which ignores it.
                if (brokeProtocol && link == self->page_) {
                    ++self->refused_;
                    self->giveUp("");
                } else {
                    self->pageClosed(link);
                }
            },
        .drained =
            [weak] {
                const auto self = weak.lock();
                // Resumes the reading that readGame() left off while too much was queued for the
                // page.
                if (self && !self->readingGame_) self->readGame();
            },
    });
    page_->send(messageOf(carrier::sessionToken, token_));
    // A page coming back gets the whole screen; the first one gets it as the game starts.
    if (everAttached_) sendToGame(std::string(1, static_cast<char>(carrier::redrawAll)));
    everAttached_ = true;
    state_ = State::Playing;
    since_ = std::chrono::steady_clock::now();
    owner_.sessionChanged();
}

void GameSession::readGame() {
    // One read at a time, because all reads share incoming_ and receiveFlags_.
    if (state_ == State::Ended || readingGame_) return;
    // A page that does not keep up holds the game back, rather than the server's memory
    // growing; the game then waits in its own writes.
    if (page_ && page_->queuedBytes() > limits_.maxQueuedToPage) return;
    readingGame_ = true;
    receiveFlags_ = 0;
    game_.async_receive(asio::buffer(incoming_), receiveFlags_,
                        [self = shared_from_this()](beast::error_code error, std::size_t size) {
                            // Cleared before anything else, or the readGame() at the end of this
                            // handler would return without reading.
                            self->readingGame_ = false;
                            if (self->state_ == State::Ended) return;
                            // An empty packet is the game's end; a cut one is not the game's.
                            const bool cut = (self->receiveFlags_ & MSG_TRUNC) != 0;
                            if (error || size == 0 || cut || size > carrier::maxMessage) {
                                self->gameGone();
                                return;
                            }
                            self->fromGame(size);
                            self->readGame();
                        });
}

void GameSession::fromGame(std::size_t size) {
    // readGame() passes on only sizes of at least 1, so the type byte is there.
    const auto type = static_cast<std::uint8_t>(incoming_[0]);
    if (carrier::toServer(type)) {
        owner_.sessionProgress(*this, std::string_view(incoming_.data(), size));
        return;
    }
    if (!carrier::fromGame(type)) return;  // the server's own types are not the game's to send
    if (type == carrier::lineInput && size >= 2) {
        const bool typing = incoming_[1] != 0;
        // The owner hears only of a change, but the message itself is still relayed to the page
        // below.
        if (typing != typing_) {
            typing_ = typing;
            owner_.sessionChanged();
        }
    }
    if (page_) page_->send(std::string(incoming_.data(), size));
}

void GameSession::fromPage(const std::shared_ptr<PageLink>& page, std::string_view message,
                           bool binary) {
    // A replaced page may still deliver messages; they must not reach the game.
    if (page != page_ || state_ == State::Ended) return;
    if (message.size() > carrier::maxPageMessage) {
        ++refused_;
        giveUp(lessonText("notice.tooLarge", language_, {std::to_string(carrier::maxPageMessage)}));
        return;
    }
    // An empty message has no first byte to read and counts as type 0.
    const auto type = message.empty() ? 0 : static_cast<std::uint8_t>(message[0]);
    if (!binary || !carrier::fromPage(type)) {
        ++refused_;
        // One strange message costs as much patience as fifty keys sent too fast.
        forgive(50, "notice.strange");
        return;
    }
    // Answered before the key and queue checks, so a ping uses up neither.
    if (type == carrier::ping) return answerPing(message);
    // Keys held back while a round waits are let go without counting against the page.
    if (carrier::isInput(type) && owner_.holdsInput(*this)) {
        owner_.inputHeld(*this);
        return;
    }
    const auto now = TokenBucket::Clock::now();
    // Only input takes a token; other messages skip the bucket.
    if (carrier::isInput(type) && !keys_.take(now)) {
        ++keysDropped_;
        forgive(1, "notice.tooFast");
        return;
    }
    // The message being sent still counts, as it leaves the queue only once sent.
    if (toGame_.size() >= limits_.maxQueuedToGame) {
        ++refused_;
        forgive(50, "notice.tooMuch");
        return;
    }
    sendToGame(std::string(message));
}

// Takes `cost` from the page's patience; when that no longer covers it, the session ends and false
// is returned. `why` is the name of a lesson text, not the text itself.
bool GameSession::forgive(double cost, std::string_view why) {
    if (patience_.spend(TokenBucket::Clock::now(), cost)) return true;
    giveUp(lessonText(why, language_));
    return false;
}

void GameSession::toPage(std::string message) {
    if (page_ && state_ != State::Ended) page_->send(std::move(message));
}

// A ping is the page's: answered at once with its bytes, as long as the page takes what it
// is sent (one that does not gets no more to hold), and never relayed to the game.
void GameSession::answerPing(std::string_view message) {
    if (!page_ || page_->queuedBytes() > limits_.maxQueuedToPage) return;
    std::string pong(1, static_cast<char>(carrier::pong));
    // Bytes beyond maxPingBytes are dropped, which bounds the size of the answer.
    pong += message.substr(1, carrier::maxPingBytes);
    page_->send(std::move(pong));
}

// Puts the session on hold when its current page goes. The closing readGame() matters when reading
// had stopped for a slow page, since that page's drained callback can no longer restart it.
void GameSession::pageClosed(const std::shared_ptr<PageLink>& page) {
    if (page != page_) return;
    page_.reset();
    if (state_ == State::Ended) return;
    state_ = State::Held;
    since_ = std::chrono::steady_clock::now();
    sendToGame(std::string(1, static_cast<char>(carrier::pageGone)));
    holdTimer_.expires_after(limits_.hold);
    holdTimer_.async_wait([weak = weak_from_this()](beast::error_code error) {
        const auto self = weak.lock();
        // A cancelled wait arrives with an error, and one that had already expired when a page
        // came back finds the state Playing; neither ends the game.
        if (!error && self && self->state_ == State::Held) self->giveUp("");
    });
    owner_.sessionChanged();
    // Without a page the game's messages are read and let go: the page that comes back
    // asks for the whole screen.
    readGame();
}

void GameSession::sendToGame(std::string message) {
    if (state_ == State::Ended) return;
    owner_.sentToGame(*this);
    toGame_.push_back(std::move(message));
    writeGame();
}

// Sends the front message and calls itself until the queue is empty. The message stays in toGame_
// until its handler runs, because the send reads its bytes from there.
void GameSession::writeGame() {
    if (writingGame_ || toGame_.empty() || state_ == State::Ended) return;
    writingGame_ = true;
    game_.async_send(asio::buffer(toGame_.front()), 0,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         self->writingGame_ = false;
                         if (self->state_ == State::Ended) return;
                         if (error) {
                             self->gameGone();
                             return;
                         }
                         self->toGame_.pop_front();
                         self->writeGame();
                     });
}

// The game's side ended or failed: the page is told that the game is over.
void GameSession::gameGone() {
    if (state_ == State::Ended) return;
    if (page_) page_->finish(messageOf(carrier::gameEnded, ""));
    closeGame();
}

// The server's side ends the session: the page gets `why` as a notice, or no last message when it
// is empty.
void GameSession::giveUp(const std::string& why) {
    if (state_ == State::Ended) return;
    if (page_) page_->finish(why.empty() ? std::string() : messageOf(carrier::notice, why));
    closeGame();
}

void GameSession::closeGame() {
    // The owner may drop its pointer in sessionEnded(), so this one keeps the session alive until
    // the function returns.
    const auto keep = shared_from_this();
    // Set before the socket is closed, so that the handlers of cancelled reads and writes return
    // without ending the session again.
    state_ = State::Ended;
    holdTimer_.cancel();
    toGame_.clear();
    beast::error_code ignored;
    game_.shutdown(asio::socket_base::shutdown_both, ignored);
    game_.close(ignored);
    page_.reset();
    owner_.sessionEnded(*this);
}

}  // namespace pekemaru::classroom

#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "classroom/asio.h"
#include "classroom/connection_limits.h"

namespace pekemaru::classroom {

// One open WebSocket: messages out in order, one write at a time, and messages in handed
// to the owner one by one. The owner is told once when the connection is gone, whatever
// ended it; after that nothing more is sent or received.
class PageLink : public std::enable_shared_from_this<PageLink> {
  public:
    struct Handlers {
        std::function<void(std::string_view message, bool binary)> message;
        // `brokeProtocol`: the page ended it by breaking the WebSocket protocol (a message
        // over the size limit, a malformed frame), not by going away.
        std::function<void(bool brokeProtocol)> closed;
        std::function<void()> drained;  // the queue of messages out became empty
    };

    PageLink(WebSocket socket, bool binary);
    ~PageLink();

    // Starts reading; `handlers` are called until the connection is gone.
    void start(Handlers handlers);
    void send(std::string message);
    // Sends `message` in place of any message still waiting to go: for a feed of states,
    // where only the latest matters to a reader that is behind.
    void sendLatest(std::string message);
    // Sends `message` (if any), then closes the connection; nothing more is read.
    void finish(std::string message = {});
    // Ends the connection at once.
    void drop();

    // The connection's place in the server's count, kept as long as the connection. Until
    // the browser answers, the place may go to a newer connection.
    void keep(std::shared_ptr<ConnectionTicket> ticket) { ticket_ = std::move(ticket); }

    std::size_t queuedBytes() const { return queuedBytes_; }
    bool open() const { return !gone_; }
    // Whether the browser has shown it reads: it answered the ping sent at the start, or
    // sent a message. A client that opened the socket and reads nothing never has, and is
    // cut after a bound.
    bool answered() const { return answered_; }

  private:
    void readNext();
    void writeNext();
    void watchWrite();
    void markAnswered();
    void closeWhenSent();
    void gone(bool brokeProtocol = false);

    WebSocket socket_;
    bool binary_;
    Handlers handlers_;
    std::shared_ptr<ConnectionTicket> ticket_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    asio::steady_timer writeStall_;
    asio::steady_timer answerWait_;
    bool writing_ = false;
    bool pinging_ = false;
    bool answered_ = false;
    bool finishing_ = false;
    bool closing_ = false;
    bool gone_ = false;
};

}  // namespace pekemaru::classroom

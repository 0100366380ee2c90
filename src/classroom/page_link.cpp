#include "classroom/page_link.h"

namespace pekemaru::classroom {

namespace {
// A write that has not gone out in this long: the other end reads nothing, and what the
// server holds for it would only grow; the connection is cut.
constexpr auto writeStallBound = std::chrono::seconds(15);
// A browser answers a ping as soon as it arrives; a client that has not in this long reads
// nothing at all (an upgrade left unread, a feed never read) and is cut.
constexpr auto answerBound = std::chrono::seconds(10);
// More than this waiting for one connection is cut at once, whatever else bounds it.
constexpr std::size_t queueLimit = 8 << 20;
}  // namespace

PageLink::PageLink(WebSocket socket, bool binary)
    : socket_(std::move(socket)),
      binary_(binary),
      writeStall_(socket_.get_executor()),
      answerWait_(socket_.get_executor()) {}

PageLink::~PageLink() = default;

void PageLink::start(Handlers handlers) {
    handlers_ = std::move(handlers);
    // The stream itself lives in this object: the callback never outlives it.
    socket_.control_callback([this](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::pong) markAnswered();
    });
    if (ticket_) {
        ticket_->idle([weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->drop();
        });
    }
    answerWait_.expires_after(answerBound);
    answerWait_.async_wait([weak = weak_from_this()](beast::error_code error) {
        const auto self = weak.lock();
        if (!error && self && !self->answered_) self->drop();
    });
    pinging_ = true;
    socket_.async_ping({}, [self = shared_from_this()](beast::error_code) {
        self->pinging_ = false;
        if (!self->gone_ && self->finishing_ && !self->writing_ && self->queue_.empty()) {
            self->closeWhenSent();
        }
    });
    readNext();
}

void PageLink::markAnswered() {
    if (answered_) return;
    answered_ = true;
    answerWait_.cancel();
    if (ticket_) ticket_->busy();
}

void PageLink::readNext() {
    if (gone_ || finishing_) return;
    socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) {
            // Beast's own errors of the protocol, a clean close apart, are the page's doing.
            const bool broke =
                error.category() == make_error_code(websocket::error::closed).category() &&
                error != websocket::error::closed;
            self->gone(broke);
            return;
        }
        const auto data = self->buffer_.cdata();
        const std::string message(static_cast<const char*>(data.data()), data.size());
        self->buffer_.consume(self->buffer_.size());
        self->markAnswered();
        if (self->handlers_.message) self->handlers_.message(message, self->socket_.got_binary());
        self->readNext();
    });
}

void PageLink::send(std::string message) {
    if (gone_ || finishing_) return;
    if (queuedBytes_ + message.size() > queueLimit) {
        drop();
        return;
    }
    queuedBytes_ += message.size();
    queue_.push_back(std::move(message));
    writeNext();
}

void PageLink::sendLatest(std::string message) {
    if (gone_ || finishing_) return;
    // The message being written stays first; every later one is replaced.
    const std::size_t keep = writing_ ? 1 : 0;
    while (queue_.size() > keep) {
        queuedBytes_ -= queue_.back().size();
        queue_.pop_back();
    }
    send(std::move(message));
}

void PageLink::watchWrite() {
    writeStall_.expires_after(writeStallBound);
    writeStall_.async_wait([weak = weak_from_this()](beast::error_code error) {
        const auto self = weak.lock();
        if (!error && self && self->writing_) self->drop();
    });
}

void PageLink::writeNext() {
    if (writing_ || gone_) return;
    if (queue_.empty()) {
        if (finishing_) {
            closeWhenSent();
        } else if (handlers_.drained) {
            handlers_.drained();
        }
        return;
    }
    writing_ = true;
    watchWrite();
    socket_.binary(binary_);
    socket_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                            self->writing_ = false;
                            self->writeStall_.cancel();
                            if (self->gone_) return;
                            if (error) {
                                self->gone();
                                return;
                            }
                            self->queuedBytes_ -= self->queue_.front().size();
                            self->queue_.pop_front();
                            self->writeNext();
                        });
}

void PageLink::finish(std::string message) {
    if (gone_ || finishing_) return;
    if (!message.empty()) {
        queuedBytes_ += message.size();
        queue_.push_back(std::move(message));
    }
    finishing_ = true;
    writeNext();
}

void PageLink::closeWhenSent() {
    if (closing_ || pinging_) return;  // a close may not overlap the ping; it follows it
    closing_ = true;
    socket_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) { self->gone(); });
}

void PageLink::drop() {
    if (gone_) return;
    beast::error_code ignored;
    // Reset, rather than a close queued behind what the other end never read: the kernel
    // lets go of that at once.
    beast::get_lowest_layer(socket_).socket().set_option(asio::socket_base::linger(true, 0),
                                                         ignored);
    beast::get_lowest_layer(socket_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(socket_).close();
    gone();
}

void PageLink::gone(bool brokeProtocol) {
    if (gone_) return;
    const auto keep = shared_from_this();  // the owner may let go of it below
    gone_ = true;
    writeStall_.cancel();
    answerWait_.cancel();
    queue_.clear();
    queuedBytes_ = 0;
    if (handlers_.closed) {
        const auto closed = std::move(handlers_.closed);
        handlers_ = {};
        closed(brokeProtocol);
    }
    beast::error_code ignored;
    beast::get_lowest_layer(socket_).socket().close(ignored);
}

}  // namespace pekemaru::classroom

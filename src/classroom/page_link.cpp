#include "classroom/page_link.h"

namespace pekemaru::classroom {

PageLink::PageLink(WebSocket socket, bool binary) : socket_(std::move(socket)), binary_(binary) {}

PageLink::~PageLink() = default;

void PageLink::start(Handlers handlers) {
    handlers_ = std::move(handlers);
    readNext();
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
        if (self->handlers_.message) self->handlers_.message(message, self->socket_.got_binary());
        self->readNext();
    });
}

void PageLink::send(std::string message) {
    if (gone_ || finishing_) return;
    queuedBytes_ += message.size();
    queue_.push_back(std::move(message));
    writeNext();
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
    socket_.binary(binary_);
    socket_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                            self->writing_ = false;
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
    if (closing_) return;
    closing_ = true;
    socket_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) { self->gone(); });
}

void PageLink::drop() {
    if (gone_) return;
    beast::error_code ignored;
    beast::get_lowest_layer(socket_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(socket_).close();
    gone();
}

void PageLink::gone(bool brokeProtocol) {
    if (gone_) return;
    const auto keep = shared_from_this();  // the owner may let go of it below
    gone_ = true;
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

#include "classroom/http_connection.h"

#include <chrono>

namespace pekemaru::classroom {

namespace {
constexpr auto requestTimeout = std::chrono::seconds(15);
constexpr std::uint32_t headerLimit = 8192;
constexpr std::uint64_t bodyLimit = 4096;

}  // namespace

std::string peerAddressText(const tcp::socket& socket) {
    beast::error_code error;
    const tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) return "?";
    asio::ip::address address = peer.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address.to_string();
}

HttpConnection::HttpConnection(tcp::socket socket, Router router,
                               std::shared_ptr<ConnectionTicket> ticket)
    : stream_(std::move(socket)), router_(std::move(router)), ticket_(std::move(ticket)) {
    remote_ = peerAddressText(stream_.socket());
}

void HttpConnection::start() {
    readNext();
}

void HttpConnection::readNext() {
    parser_.emplace();
    parser_->header_limit(headerLimit);
    parser_->body_limit(bodyLimit);
    stream_.expires_after(requestTimeout);
    // Until a request comes, this connection's place may go to a new one.
    std::weak_ptr<HttpConnection> weak = shared_from_this();
    ticket_->idle([weak] {
        if (const auto self = weak.lock()) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
            self->stream_.socket().close(ignored);
        }
    });
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         self->ticket_->busy();
                         if (error) {
                             if (error != http::error::end_of_stream) {
                                 // A request the parser refuses gets a plain answer.
                                 if (error != beast::error::timeout &&
                                     error != asio::error::connection_reset &&
                                     error != asio::error::eof) {
                                     Response response{http::status::bad_request, 11};
                                     response.set(http::field::connection, "close");
                                     response.body() = "Bad request\n";
                                     response.keep_alive(false);
                                     response.prepare_payload();
                                     self->respond(std::move(response));
                                     return;
                                 }
                             }
                             beast::error_code ignored;
                             self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                             return;
                         }
                         self->router_(self, self->parser_->release());
                     });
}

void HttpConnection::respond(Response response) {
    auto shared = std::make_shared<Response>(std::move(response));
    stream_.expires_after(requestTimeout);
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](beast::error_code error, std::size_t) {
                          if (error || !shared->keep_alive()) {
                              beast::error_code ignored;
                              self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                              return;
                          }
                          self->readNext();
                      });
}

WebSocket HttpConnection::takeForWebSocket() {
    ticket_->busy();
    stream_.expires_never();
    return WebSocket(std::move(stream_));
}

}  // namespace pekemaru::classroom

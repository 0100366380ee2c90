/*
 * Serves one client connection as a chain of asynchronous steps: read a header, choose the body
 * limit and time from it, read the body, hand the request to the router, write the answer and
 * begin again if the answer keeps the connection alive. Each pending read or write holds a shared
 * pointer to the connection, which keeps it alive meanwhile. The next request is read only after
 * respond() has written its answer, so the router must either call it or take the stream with
 * takeForWebSocket().
 */
#include "classroom/http_connection.h"

#include <chrono>

#include "classroom/set_routes.h"

namespace pekemaru::classroom {

namespace {
// One such span covers a request's header and body together, unless an upload gets the longer one;
// writing the answer starts a fresh span.
constexpr auto requestTimeout = std::chrono::seconds(15);
constexpr std::uint32_t headerLimit = 8192;
constexpr std::uint64_t bodyLimit = 4096;
// A table upload alone may be larger, and takes its own time over a slow network.
constexpr auto uploadTimeout = std::chrono::seconds(120);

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
    // A parser serves one message only, so each request gets a new one. buffer_ stays, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(headerLimit);
    // The length a header announces is held against the larger limit; once the target is
    // known, every request but a table upload gets the small one.
    parser_->body_limit(tableUploadLimit);
    stream_.expires_after(requestTimeout);
    // Until a request comes, this connection's place may go to a new one.
    std::weak_ptr<HttpConnection> weak = shared_from_this();
    // The callback holds the connection weakly so that it does not keep it alive by itself.
    // Closing the socket ends the pending header read with an error.
    ticket_->idle([weak] {
        if (const auto self = weak.lock()) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
            self->stream_.socket().close(ignored);
        }
    });
    // The header first: its target tells whether the body may be a table's.
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->ticket_->busy();
            if (error) return self->refuse(error);
            if (isTableUpload(self->target()) && self->uploadAllowed_ &&
                self->uploadAllowed_(self->parser_->get())) {
                self->stream_.expires_after(uploadTimeout);
            } else if (self->parser_->content_length().value_or(0) > bodyLimit) {
                // The parser has already checked the announced length against the larger limit, so
                // a length of 5000 must be refused here, before its body is read. A chunked body
                // announces none, counts as 0 and meets the small limit while being read.
                return self->refuse(http::error::body_limit);
            } else {
                self->parser_->body_limit(bodyLimit);
            }
            self->readBody();
        });
}

std::string_view HttpConnection::target() const {
    const auto target = parser_->get().target();
    return {target.data(), target.size()};
}

void HttpConnection::readBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                         if (error) return self->refuse(error);
                         self->router_(self, self->parser_->release());
                     });
}

void HttpConnection::refuse(beast::error_code error) {
    // end_of_stream is a client closing between requests, which needs no answer; after a timeout,
    // a reset or a cut connection none is tried either.
    if (error != http::error::end_of_stream) {
        // A request the parser refuses gets a plain answer.
        if (error != beast::error::timeout && error != asio::error::connection_reset &&
            error != asio::error::eof) {
            const bool tooLarge = error == http::error::body_limit && isTableUpload(target());
            Response response{
                tooLarge ? http::status::payload_too_large : http::status::bad_request, 11};
            response.set(http::field::connection, "close");
            response.body() = tooLarge
                                  ? "表が 4 MiB を超えています / The table is larger than 4 MiB\n"
                                  : "Bad request\n";
            response.keep_alive(false);
            response.prepare_payload();
            respond(std::move(response));
            return;
        }
    }
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

void HttpConnection::respond(Response response) {
    // async_write only refers to the message, so the handler shares ownership of it until the
    // write is done.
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
    // The deadline set for the HTTP request would otherwise go along with the stream and cut the
    // WebSocket off.
    stream_.expires_never();
    return WebSocket(std::move(stream_));
}

}  // namespace pekemaru::classroom

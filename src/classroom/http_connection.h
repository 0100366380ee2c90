#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classroom/asio.h"
#include "classroom/connection_limits.h"

namespace pekemaru::classroom {

using Response = http::response<http::string_body>;

// A connected client's address as text (IPv4 without its IPv6 mapping), "?" when gone.
std::string peerAddressText(const tcp::socket& socket);

// One HTTP connection: requests read one after the other (kept alive as the client asks),
// each handed to the router, which answers it or takes the connection for a WebSocket.
// A client that is slow to send its request is cut off.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
  public:
    using Router = std::function<void(const std::shared_ptr<HttpConnection>&, Request&&)>;

    HttpConnection(tcp::socket socket, Router router, std::shared_ptr<ConnectionTicket> ticket);

    // Whether a table upload's header may go on to its large body (the teacher's token):
    // without it, every request keeps the small body limit.
    void allowUploads(std::function<bool(const Request& header)> allowed) {
        uploadAllowed_ = std::move(allowed);
    }
    void start();
    void respond(Response response);
    // The connection as a WebSocket not yet accepted; this object is done with it.
    WebSocket takeForWebSocket();
    std::shared_ptr<ConnectionTicket> ticket() const { return ticket_; }
    // The client's address as text (IPv4 without its IPv6 mapping).
    const std::string& remoteAddress() const { return remote_; }

  private:
    void readNext();
    void readBody();
    std::string_view target() const;  // of the request whose header has been read
    void refuse(beast::error_code error);

    beast::tcp_stream stream_;
    Router router_;
    std::shared_ptr<ConnectionTicket> ticket_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string remote_;
    std::function<bool(const Request&)> uploadAllowed_;
};

}  // namespace pekemaru::classroom

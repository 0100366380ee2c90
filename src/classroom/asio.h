#pragma once

// The networking library and the names the classroom uses from it.
#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace pekemaru::classroom {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using WebSocket = websocket::stream<beast::tcp_stream>;
using Request = http::request<http::string_body>;

}  // namespace pekemaru::classroom

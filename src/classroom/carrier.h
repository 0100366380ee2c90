#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/web/protocol.h"

// The carrier between the server, its pages and its games, as the server sees it: every
// message is one packet of the game's socket or one binary WebSocket message, its first
// byte saying what it is. The numbers are those of the game's protocol.
namespace pekemaru::classroom::carrier {

inline constexpr std::size_t maxMessage = web::maxMessageBytes;
// The largest message a page may send: its keys, composed text and size are far smaller.
inline constexpr std::size_t maxPageMessage = 4096;

constexpr std::uint8_t type(auto message) {
    return static_cast<std::uint8_t>(message);
}

inline constexpr std::uint8_t lineInput = type(web::GameMessage::LineInput);  // active u8
inline constexpr std::uint8_t redrawAll = type(web::ControlMessage::Resend);
inline constexpr std::uint8_t pageGone = type(web::ControlMessage::PageGone);
inline constexpr std::uint8_t sessionToken = type(web::ServerMessage::Token);
inline constexpr std::uint8_t notice = type(web::ServerMessage::Notice);
inline constexpr std::uint8_t gameEnded = type(web::ServerMessage::GameEnded);
inline constexpr std::uint8_t ping = type(web::PageMessage::Ping);
inline constexpr std::uint8_t pong = type(web::ServerMessage::Pong);
inline constexpr std::size_t maxPingBytes = 8;  // what a Pong gives back of its Ping
inline constexpr std::uint8_t nameOffer = type(web::ServerMessage::NameOffer);
inline constexpr std::uint8_t roundWaits = type(web::ServerMessage::RoundWaits);
inline constexpr std::uint8_t progress = type(web::ProgressMessage::Progress);
inline constexpr std::uint8_t roundStart = type(web::ControlMessage::RoundStart);

// What a game sends for its page, relayed as it is.
constexpr bool fromGame(std::uint8_t t) {
    return t >= web::firstGameType && t <= web::lastGameType;
}
// What a game tells the server about itself (its progress), never relayed to the page.
constexpr bool toServer(std::uint8_t t) {
    return t >= web::firstProgressType && t <= web::lastProgressType;
}
// What a page may send: input, rate-limited, and the rest (its size).
constexpr bool fromPage(std::uint8_t t) {
    return t >= web::firstInputType && t <= web::lastPageType;
}
constexpr bool isInput(std::uint8_t t) {
    return t >= web::firstInputType && t <= web::lastInputType;
}

}  // namespace pekemaru::classroom::carrier

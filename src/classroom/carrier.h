#pragma once

#include <cstddef>
#include <cstdint>

// The carrier between the server, its pages and its games: every message is one packet of
// the game's socket or one binary WebSocket message, its first byte saying what it is.
namespace pekemaru::classroom::carrier {

// The largest message either side may send.
inline constexpr std::size_t maxMessage = 65536;
// The largest message a page may send: its keys, composed text and size are far smaller.
inline constexpr std::size_t maxPageMessage = 4096;

// Game to page.
inline constexpr std::uint8_t firstGameType = 0x01;
inline constexpr std::uint8_t lastGameType = 0x3F;
inline constexpr std::uint8_t lineInput = 0x07;  // active u8: line input starts or ends
// Page to game: input (rate-limited), then everything else the page may say.
inline constexpr std::uint8_t firstInputType = 0x40;
inline constexpr std::uint8_t lastInputType = 0x4F;
inline constexpr std::uint8_t lastPageType = 0x5F;
// Server to game.
inline constexpr std::uint8_t redrawAll = 0x60;
inline constexpr std::uint8_t pageGone = 0x61;
// Server to page.
inline constexpr std::uint8_t sessionToken = 0x70;
inline constexpr std::uint8_t notice = 0x71;
inline constexpr std::uint8_t gameEnded = 0x72;

constexpr bool fromGame(std::uint8_t type) {
    return type >= firstGameType && type <= lastGameType;
}
constexpr bool fromPage(std::uint8_t type) {
    return type >= firstInputType && type <= lastPageType;
}
constexpr bool isInput(std::uint8_t type) {
    return type >= firstInputType && type <= lastInputType;
}

}  // namespace pekemaru::classroom::carrier

#pragma once

#include <cstddef>
#include <cstdint>

// The messages between a game played in a browser and the page that shows it, as they
// travel over the game's socket (one SOCK_SEQPACKET packet per message) and the page's
// WebSocket (one binary message per message). Byte 0 of every message is its type; the
// ranges of types belong to the directions below. Numbers of more than one byte are
// little-endian. A message is at most maxMessageBytes long. docs/web-protocol.md
// describes every message; the page (page.js) and the server use the same numbers.
namespace pekemaru::web {

inline constexpr std::uint8_t protocolVersion = 1;

// Longest message in either direction, type byte included.
inline constexpr std::size_t maxMessageBytes = 65536;

// The grid the game shows: cells of 8 x 16 pixels, 640 x 384 pixels in all.
inline constexpr int gridColumns = 80;
inline constexpr int gridRows = 24;
inline constexpr int cellWidth = 8;
inline constexpr int cellHeight = 16;

// Ranges of types.
inline constexpr std::uint8_t firstGameType = 0x01;  // game -> page
inline constexpr std::uint8_t lastGameType = 0x3F;
inline constexpr std::uint8_t firstInputType = 0x40;  // page -> game, rate-limited input
inline constexpr std::uint8_t lastInputType = 0x4F;
inline constexpr std::uint8_t firstPageType = 0x50;  // page -> game, other
inline constexpr std::uint8_t lastPageType = 0x5F;
inline constexpr std::uint8_t firstControlType = 0x60;  // server -> game
inline constexpr std::uint8_t lastControlType = 0x6F;
inline constexpr std::uint8_t firstServerType = 0x70;  // server -> page
inline constexpr std::uint8_t lastServerType = 0x7F;

// ---- game -> page ----
enum class GameMessage : std::uint8_t {
    // version u8, columns u8, rows u8, cell width u8, cell height u8. First message of
    // the game and of every whole-screen resend.
    Screen = 0x01,
    // r, g, b: fills the graphics plane and the display with the colour.
    Clear = 0x02,
    // row u8, column u8, reverse glyph r g b, then one or more segments: count u8 (1..80),
    // flags u8 (bit 0: reverse), ink r g b, count bytes of code page 932 (one per cell; a
    // lead byte and the byte after it in the same message are one glyph two cells wide).
    // The cells' rectangle is restored from the plane, then their glyphs drawn over it.
    Cells = 0x03,
    // no contents: display rows 1..23 move up one row; row 23 is restored from the plane.
    Scroll = 0x04,
    // x u16, y u16, r g b: flood fill from pixel (x, y) bounded by pixels of the colour,
    // on the plane and (bounded by the displayed pixels) on the display.
    Paint = 0x05,
    // visible u8 (0/1), column u8, row u8.
    Caret = 0x06,
    // active u8 (0/1): line input starts or ends.
    LineInput = 0x07,
    // from ms u32, to ms u32, name (ASCII, the rest): starts a sound and returns at once.
    SoundStart = 0x08,
    // from ms u32, to ms u32, name: the game waits until the span has passed on its clock.
    SoundToEnd = 0x09,
    // no contents: stops the sound that plays.
    SoundStop = 0x0A,
    // no contents: a short alert.
    Beep = 0x0B,
    // title length u16, title (UTF-8), text (UTF-8, the rest; lines end with "\n").
    Message = 0x0C,
    // no contents: the game closed its display; its socket closes when it has ended.
    Close = 0x0D,
};

// ---- page -> game: input (rate-limited by the server) ----
enum class InputMessage : std::uint8_t {
    // UTF-8 text (the rest): typed characters; Enter "\r", Backspace "\b", Tab "\t",
    // Escape "\x1b" and Ctrl with a letter as their control characters.
    Characters = 0x40,
    // key u8 (a NamedKey), flags u8 (bit 0: Shift held).
    Key = 0x41,
    // UTF-8 text (the rest): text committed by the input method.
    Composed = 0x42,
};

// The keys of a Key message (they produce no character).
enum class NamedKey : std::uint8_t {
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    Insert = 4,
    Delete = 5,
    Home = 6,
    Clear = 7,
    Execute = 8,
    F1 = 9,  // F1..F12 are 9..20
    F12 = 20,
};

// ---- page -> game: other ----
enum class PageMessage : std::uint8_t {
    // width u16, height u16 (CSS pixels of the page's viewport), pixel ratio x 100 u16.
    Size = 0x50,
};

// ---- server -> game ----
enum class ControlMessage : std::uint8_t {
    // no contents: the game sends the whole screen again (Screen, Clear, Cells, Caret,
    // LineInput, and SoundStart for a sound still playing).
    Resend = 0x60,
    // no contents: the page has gone; the game goes on (informational).
    PageGone = 0x61,
};

// ---- server -> page ----
enum class ServerMessage : std::uint8_t {
    Token = 0x70,   // UTF-8: the session token, to reconnect with /ws?token=T
    Notice = 0x71,  // UTF-8: why the server refused or ended the connection
    GameEnded = 0x72,
};

// Limits the game keeps on what it accepts from the page: longer messages are ignored.
inline constexpr std::size_t maxTextBytes = 1024;  // Characters and Composed contents

}  // namespace pekemaru::web

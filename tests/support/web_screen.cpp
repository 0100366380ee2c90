/*
 * Decodes binary game-to-page messages into handler calls, keeps a screen model from them, and
 * builds messages for the other direction. The first byte picks the message, and lengths are
 * checked before fields are read. WebScreen::apply passes the screen itself as the handler, so an
 * accepted message updates the grid, plane colour, caret or logs, and the text functions read the
 * grid back by row. Message order matters, because scrolling and painting work on what earlier
 * messages left.
 */
#include "support/web_screen.h"

#include <algorithm>

#include "platform/codepage/cp932.h"

namespace pekemaru::testing {

namespace {

using platform::DisplayCell;
using platform::Rgb;

std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}
// Low byte first: 0x2C 0x01 gives 300. Nothing here checks the length, so callers must do it
// beforehand.
std::uint32_t u16At(std::string_view bytes, std::size_t i) {
    return byteAt(bytes, i) | (std::uint32_t{byteAt(bytes, i + 1)} << 8);
}
std::uint32_t u32At(std::string_view bytes, std::size_t i) {
    return u16At(bytes, i) | (u16At(bytes, i + 2) << 16);
}
Rgb rgbAt(std::string_view bytes, std::size_t i) {
    return {byteAt(bytes, i), byteAt(bytes, i + 1), byteAt(bytes, i + 2)};
}

// After a six-byte head come runs: a count, a flag byte, three ink bytes, then count character
// bytes, so a run of 3 takes 8 bytes. Every run is checked before the one handler call, so a bad
// later run cannot leave half a row drawn.
bool decodeCells(std::string_view m, GameMessageHandler& handler) {
    if (m.size() < 6) return false;
    const int row = byteAt(m, 1);
    const int column = byteAt(m, 2);
    const Rgb reverseGlyph = rgbAt(m, 3);
    std::vector<DisplayCell> cells;
    std::size_t i = 6;
    while (i < m.size()) {
        if (i + 5 > m.size()) return false;
        const std::size_t count = byteAt(m, i);
        const bool reverse = (byteAt(m, i + 1) & 1) != 0;
        const Rgb ink = rgbAt(m, i + 2);
        i += 5;
        if (count == 0 || i + count > m.size()) return false;
        for (std::size_t k = 0; k < count; ++k)
            cells.push_back({byteAt(m, i + k), ink, reverse});
        i += count;
    }
    // The end of the text counts, not just its start: WebScreen::cells indexes its grid without a
    // further check, and too long a row would spill into the next.
    if (cells.empty() || row >= web::gridRows || column + int(cells.size()) > web::gridColumns)
        return false;
    handler.cells(row, column, cells, reverseGlyph);
    return true;
}

std::string typed(web::InputMessage type, std::string_view contents) {
    std::string message(1, static_cast<char>(type));
    message += contents;
    return message;
}

}  // namespace

bool decodeGameMessage(std::string_view m, GameMessageHandler& handler) {
    if (m.empty()) return false;
    using web::GameMessage;
    switch (static_cast<GameMessage>(byteAt(m, 0))) {
        case GameMessage::Screen:
            if (m.size() < 6) return false;
            handler.screen(byteAt(m, 1));
            return true;
        case GameMessage::Clear:
            if (m.size() < 4) return false;
            handler.clear(rgbAt(m, 1));
            return true;
        case GameMessage::Cells:
            return decodeCells(m, handler);
        case GameMessage::Scroll:
            handler.scroll();
            return true;
        case GameMessage::Paint:
            if (m.size() < 8) return false;
            handler.paint(static_cast<int>(u16At(m, 1)), static_cast<int>(u16At(m, 3)),
                          rgbAt(m, 5));
            return true;
        case GameMessage::Caret:
            if (m.size() < 4) return false;
            handler.caret(byteAt(m, 1) != 0, byteAt(m, 2), byteAt(m, 3));
            return true;
        case GameMessage::LineInput:
            if (m.size() < 2) return false;
            handler.lineInput(byteAt(m, 1) != 0);
            return true;
        case GameMessage::SoundStart:
        case GameMessage::SoundToEnd:
            // The type and two times fill bytes 0 to 8, so 10 is the least length that leaves a
            // name of one byte.
            if (m.size() < 10) return false;
            handler.sound(m.substr(9), u32At(m, 1), u32At(m, 5),
                          byteAt(m, 0) == static_cast<std::uint8_t>(GameMessage::SoundToEnd));
            return true;
        case GameMessage::SoundStop:
            handler.soundStop();
            return true;
        case GameMessage::Beep:
            handler.beep();
            return true;
        case GameMessage::Message: {
            if (m.size() < 3) return false;
            const std::size_t titleBytes = u16At(m, 1);
            // With a title length of 4 in a 10-byte message, the title is bytes 3 to 6 and the
            // text bytes 7 to 9. The text may be empty.
            if (3 + titleBytes > m.size()) return false;
            handler.message(m.substr(3, titleBytes), m.substr(3 + titleBytes));
            return true;
        }
        case GameMessage::Close:
            handler.close();
            return true;
    }
    return false;
}

bool WebScreen::apply(std::string_view message) {
    return decodeGameMessage(message, *this);
}

void WebScreen::screen(int) {
    ++screens_;
}

void WebScreen::cells(int row, int column, std::span<const DisplayCell> cells, Rgb) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Cell& c = cells_[static_cast<std::size_t>(row * web::gridColumns + column) + i];
        c = {cells[i].byte, cells[i].reverse, cells[i].ink};
    }
}

void WebScreen::clear(Rgb color) {
    cells_.fill(Cell{});
    plane_ = color;
}

void WebScreen::scroll() {
    // Copying forwards suits this overlap because the destination starts before the source. The
    // last row must then be blanked, or it would show twice.
    std::copy(cells_.begin() + web::gridColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - web::gridColumns, cells_.end(), Cell{});
}

void WebScreen::paint(int, int, Rgb color) {
    // Painting the colour already there leaves the text alone. With a new colour, say green, a
    // green A survives while a white B becomes a blank.
    if (plane_ == color) return;
    plane_ = color;
    for (Cell& c : cells_) {
        if (c.byte != ' ' && c.ink == color) continue;
        c = Cell{};
    }
}

void WebScreen::caret(bool visible, int column, int row) {
    caretVisible_ = visible;
    caretColumn_ = column;
    caretRow_ = row;
}

void WebScreen::lineInput(bool active) {
    lineInput_ = active;
}

void WebScreen::sound(std::string_view name, std::uint32_t fromMs, std::uint32_t toMs,
                      bool waited) {
    sounds_.push_back({std::string(name), fromMs, toMs, waited});
}

void WebScreen::message(std::string_view title, std::string_view text) {
    messages_.push_back(std::string(title) + ": " + std::string(text));
}

// A double-byte character spans two cells, so the row's bytes are joined before they are
// converted; single cells could not be.
std::string WebScreen::rowBytes(int row) const {
    std::string bytes;
    for (int column = 0; column < web::gridColumns; ++column)
        bytes += static_cast<char>(cell(row, column).byte);
    return bytes;
}

std::string WebScreen::rowText(int row) const {
    std::string text = platform::cp932ToUtf8(rowBytes(row));
    // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool WebScreen::rowShows(int row, std::string_view utf8) const {
    return platform::cp932ToUtf8(rowBytes(row)).find(utf8) != std::string::npos;
}

bool WebScreen::shows(std::string_view utf8) const {
    for (int row = 0; row < web::gridRows; ++row) {
        if (rowShows(row, utf8)) return true;
    }
    return false;
}

std::string WebScreen::dump() const {
    std::string out;
    for (int row = 0; row < web::gridRows; ++row)
        out += rowText(row) + "\n";
    return out;
}

std::string charactersMessage(std::string_view utf8) {
    return typed(web::InputMessage::Characters, utf8);
}

std::string composedMessage(std::string_view utf8) {
    return typed(web::InputMessage::Composed, utf8);
}

std::string keyMessage(platform::Key key, bool shift) {
    std::string message(1, static_cast<char>(web::InputMessage::Key));
    message += static_cast<char>(key);
    message += static_cast<char>(shift ? 1 : 0);
    return message;
}

// Each value takes two bytes, low byte first: 1024 becomes 0x00 0x04. Bits above the sixteenth are
// dropped.
std::string sizeMessage(int width, int height, int pixelRatioPercent) {
    std::string message(1, static_cast<char>(web::PageMessage::Size));
    for (const int value : {width, height, pixelRatioPercent}) {
        message += static_cast<char>(value & 0xFF);
        message += static_cast<char>((value >> 8) & 0xFF);
    }
    return message;
}

std::string resendMessage() {
    return std::string(1, static_cast<char>(web::ControlMessage::Resend));
}

}  // namespace pekemaru::testing

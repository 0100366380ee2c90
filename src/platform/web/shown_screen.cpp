/*
 * Keeps a copy of the page's cells and plane colour, and turns drawing calls into protocol
 * messages in an Outbox. drawRun updates the copy first, then addCells encodes the changed span
 * from it, so the order matters. Outbox remembers where its last Cells message ended, which lets
 * the next run be appended to it. writeWhole needs only the copy: it sends a Clear and then each
 * row, with halves of overdrawn glyphs sent apart from the ordinary runs.
 */
#include "platform/web/shown_screen.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/codepage/cp932.h"

namespace pekemaru::platform {

namespace {

void appendRgb(std::string& out, Rgb color) {
    out += static_cast<char>(color.r);
    out += static_cast<char>(color.g);
    out += static_cast<char>(color.b);
}

std::string typeOnly(web::GameMessage type) {
    return std::string(1, static_cast<char>(type));
}

using Half = ShownScreen::Cell::Half;

// Which half of a double-byte glyph each byte of a run is, pairing them as the display
// does.
std::vector<Half> glyphHalves(std::span<const DisplayCell> cells) {
    std::string bytes;
    bytes.reserve(cells.size());
    for (const DisplayCell& cell : cells)
        bytes += static_cast<char>(cell.byte);
    std::vector<Half> halves(cells.size(), Half::None);
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Pairing goes from left to right, so a byte's role depends on where the run begins. A
        // length of 2 must mean that both bytes are in the run, since halves[i + 1] is written
        // without a check.
        const int length = characterLength(std::string_view(bytes).substr(i));
        if (length == 2) {
            halves[i] = Half::Left;
            halves[i + 1] = Half::Right;
        }
        i += static_cast<std::size_t>(length);
    }
    return halves;
}

}  // namespace

// The pointer is into messages_ and holds only until the next add() or take(). A merge row of -1
// matches no row of the grid, which is how a message is closed to further runs.
std::string* Outbox::continuable(int row, int column, Rgb reverseGlyph) {
    if (messages_.empty() || mergeRow_ != row || mergeColumn_ != column ||
        !(mergeGlyph_ == reverseGlyph))
        return nullptr;
    return &messages_.back();
}

// endColumn is one past the last cell: a run over columns 10 to 14 gives 15, where the next run
// must start to be merged.
void Outbox::cellsAdded(int row, int endColumn, Rgb reverseGlyph, bool continuable) {
    mergeRow_ = continuable ? row : -1;
    mergeColumn_ = endColumn;
    mergeGlyph_ = reverseGlyph;
}

// Compares what is seen, not every field: two plain spaces of different ink are alike, and
// reverseGlyph counts only on reversed cells. The other byte matters because the same byte can be
// half of different glyphs.
bool ShownScreen::Cell::looksLike(const Cell& other) const {
    if (byte != other.byte || reverse != other.reverse || half != other.half) return false;
    if (half != Half::None && otherByte != other.otherByte) return false;
    if (blank()) return true;
    if (!(ink == other.ink)) return false;
    return !reverse || reverseGlyph == other.reverseGlyph;
}

ShownScreen::ShownScreen() = default;

void ShownScreen::drawRun(int row, int column, std::span<const DisplayCell> cells, Rgb reverseGlyph,
                          Outbox& out) {
    if (row < 0 || row >= web::gridRows) return;
    // The cells that fall on the grid; bytes are paired among them only, as the display
    // pairs them (a glyph cut at the last column shows as one cell).
    if (column < 0) {
        // Column -3 with five cells drops three and draws the other two from column 0.
        cells = cells.subspan(std::min(cells.size(), static_cast<std::size_t>(-column)));
        column = 0;
    }
    if (column >= web::gridColumns) return;
    cells =
        cells.first(std::min(cells.size(), static_cast<std::size_t>(web::gridColumns - column)));
    const std::vector<Half> halves = glyphHalves(cells);
    // The first and last cells that change.
    int firstChanged = -1;
    int lastChanged = -1;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int x = column + static_cast<int>(i);
        Cell fresh;
        fresh.byte = cells[i].byte;
        fresh.reverse = cells[i].reverse;
        fresh.ink = cells[i].ink;
        fresh.reverseGlyph = reverseGlyph;
        fresh.half = halves[i];
        if (halves[i] == Half::Left) fresh.otherByte = cells[i + 1].byte;
        if (halves[i] == Half::Right) fresh.otherByte = cells[i - 1].byte;
        Cell& held = at(row, x);
        if (!held.looksLike(fresh)) {
            if (firstChanged < 0) firstChanged = x;
            lastChanged = x;
        }
        // Stored even when it looks the same: brokenHalf compares the reverseGlyph of both halves,
        // so an outdated, unseen colour in one of them would make a whole glyph count as broken.
        held = fresh;
    }
    if (firstChanged < 0) return;
    // Whole characters only: the page pairs the bytes of a message from its first one.
    while (firstChanged > 0 && firstChanged > column && !cell(row, firstChanged).start())
        --firstChanged;
    // One half can look unchanged while its partner changes, as when a glyph is redrawn after only
    // its left cell was drawn over. The right half is then sent along.
    while (lastChanged + 1 < web::gridColumns && lastChanged + 1 < column + int(cells.size()) &&
           !cell(row, lastChanged + 1).start())
        ++lastChanged;
    addCells(row, firstChanged, lastChanged + 1, reverseGlyph, out);
}

void ShownScreen::addCells(int row, int first, int last, Rgb reverseGlyph, Outbox& out) const {
    std::string fresh;
    std::string* message = out.continuable(row, first, reverseGlyph);
    if (message == nullptr) {
        fresh += static_cast<char>(web::GameMessage::Cells);
        fresh += static_cast<char>(row);
        fresh += static_cast<char>(first);
        appendRgb(fresh, reverseGlyph);
        message = &fresh;
    }
    // An index, not a pointer, because appending can move the string's storage.
    std::size_t countAt = 0;  // where the open segment's count is
    bool open = false;
    bool openReverse = false;
    Rgb openInk{};
    for (int x = first; x < last; ++x) {
        const Cell& c = cell(row, x);
        // A blank cell shows no ink: it joins an open segment that is not reversed.
        const bool joins =
            open && static_cast<unsigned char>((*message)[countAt]) < 255 &&
            (c.blank() ? !openReverse : c.reverse == openReverse && c.ink == openInk);
        if (!joins) {
            openReverse = c.reverse;
            openInk = c.ink;
            // Two spaces before a red A thus make one red segment of 3 cells, where the spaces'
            // own ink would cost a second segment header of 5 bytes.
            if (c.blank()) {
                // Take the ink of the next cell that shows one, so that it joins.
                for (int ahead = x + 1; ahead < last; ++ahead) {
                    const Cell& next = cell(row, ahead);
                    if (next.blank()) continue;
                    if (!next.reverse) openInk = next.ink;
                    break;
                }
            }
            // The count starts at 0 and goes up with each cell that joins, so the segment's length
            // need not be known beforehand.
            countAt = message->size();
            *message += '\0';
            *message += static_cast<char>(openReverse ? 1 : 0);
            appendRgb(*message, openInk);
            open = true;
        }
        (*message)[countAt] =
            static_cast<char>(static_cast<unsigned char>((*message)[countAt]) + 1);
        *message += static_cast<char>(c.byte);
    }
    const Cell& lastCell = cell(row, last - 1);
    const bool loneLead = lastCell.half == Half::None && isLeadByte(lastCell.byte);
    // add() closes the message to merging, so cellsAdded has to come after it.
    if (message == &fresh) out.add(std::move(fresh));
    out.cellsAdded(row, last, reverseGlyph, !loneLead);
}

void ShownScreen::clear(Rgb color, Outbox& out) {
    cells_.fill(Cell{});
    plane_ = color;
    std::string message = typeOnly(web::GameMessage::Clear);
    appendRgb(message, color);
    out.add(std::move(message));
}

void ShownScreen::scrollUp(Outbox& out) {
    // The ranges overlap, but a forward copy to a lower position reads each cell before it is
    // overwritten.
    std::copy(cells_.begin() + web::gridColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - web::gridColumns, cells_.end(), Cell{});
    out.add(typeOnly(web::GameMessage::Scroll));
}

void ShownScreen::paint(int x, int y, Rgb color, Outbox& out) {
    // When the plane already has this colour the cells stay as they are, though the message is
    // still sent. Otherwise, painting red on a blue plane keeps the cells with red ink and blanks
    // the rest.
    if (!(plane_ == color)) {
        plane_ = color;
        for (Cell& c : cells_) {
            if (!c.blank() && c.ink == color) continue;
            c = Cell{};
        }
    }
    std::string message = typeOnly(web::GameMessage::Paint);
    // Low byte first: x = 300 (0x012C) goes out as 2C 01.
    for (const int value : {x, y}) {
        message += static_cast<char>(value & 0xFF);
        message += static_cast<char>((value >> 8) & 0xFF);
    }
    appendRgb(message, color);
    out.add(std::move(message));
}

// With a glyph in columns 10 and 11 and an A then drawn at 11, column 10 is broken, while column
// 11 is not, being no half.
bool ShownScreen::brokenHalf(int row, int column) const {
    const Cell& c = cell(row, column);
    if (c.half == Half::None) return false;
    const int otherColumn = c.half == Half::Left ? column + 1 : column - 1;
    if (otherColumn < 0 || otherColumn >= web::gridColumns) return true;
    const Cell& other = cell(row, otherColumn);
    const Half otherHalf = c.half == Half::Left ? Half::Right : Half::Left;
    return other.half != otherHalf || other.byte != c.otherByte || other.otherByte != c.byte ||
           other.reverse != c.reverse || !(other.ink == c.ink) ||
           !(other.reverseGlyph == c.reverseGlyph);
}

void ShownScreen::writeWhole(Outbox& out) const {
    std::string message = typeOnly(web::GameMessage::Clear);
    appendRgb(message, plane_);
    out.add(std::move(message));
    for (int row = 0; row < web::gridRows; ++row)
        writeRow(row, out);
}

void ShownScreen::writeRow(int row, Outbox& out) const {
    // Halves of glyphs drawn over on their other side: the whole glyph first, then the
    // other side drawn again over it, as it came to be.
    std::array<bool, web::gridColumns> drawn{};
    for (int x = 0; x < web::gridColumns; ++x) {
        drawn[static_cast<std::size_t>(x)] = !cell(row, x).blank();
        if (!brokenHalf(row, x)) continue;
        const Cell& c = cell(row, x);
        // The column where the whole glyph begins: a broken right half at column 7 gives 6.
        const int left = c.half == Half::Left ? x : x - 1;
        if (left < 0 || left + 1 >= web::gridColumns) continue;
        std::string pair = typeOnly(web::GameMessage::Cells);
        pair += static_cast<char>(row);
        pair += static_cast<char>(left);
        appendRgb(pair, c.reverseGlyph);
        pair += '\x02';
        pair += static_cast<char>(c.reverse ? 1 : 0);
        appendRgb(pair, c.ink);
        pair += static_cast<char>(c.half == Half::Left ? c.byte : c.otherByte);
        pair += static_cast<char>(c.half == Half::Left ? c.otherByte : c.byte);
        out.add(std::move(pair));
        drawn[static_cast<std::size_t>(c.half == Half::Left ? x + 1 : x - 1)] = true;
    }
    // Then runs of everything else that shows: one message per colour of reverse glyphs,
    // none holding a broken half, none going on after a lone lead byte.
    int x = 0;
    while (x < web::gridColumns) {
        if (!drawn[static_cast<std::size_t>(x)] || brokenHalf(row, x)) {
            ++x;
            continue;
        }
        const int from = x;
        std::optional<Rgb> glyph;  // of the run's reverse cells
        while (x < web::gridColumns && drawn[static_cast<std::size_t>(x)] && !brokenHalf(row, x)) {
            const Cell& c = cell(row, x);
            if (c.reverse) {
                // This leaves before x moves on, so the cell starts the next run. The first cell
                // of a run cannot stop here, as glyph is still empty, so the outer loop advances
                // each time.
                if (glyph && !(c.reverseGlyph == *glyph)) break;
                glyph = c.reverseGlyph;
            }
            ++x;
            // This leaves after x has moved on, so the lone lead byte is the last of its message
            // and cannot pair with the next cell.
            if (c.half == Half::None && isLeadByte(c.byte)) break;
        }
        addCells(row, from, x, glyph.value_or(Rgb{}), out);
        out.endMessage();  // the next run is a message of its own
    }
}

}  // namespace pekemaru::platform

#include "platform/web/shown_screen.h"

#include <algorithm>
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

// Which bytes of a run begin a character, pairing them as the display does.
std::vector<bool> characterStarts(std::span<const DisplayCell> cells) {
    std::string bytes;
    bytes.reserve(cells.size());
    for (const DisplayCell& cell : cells)
        bytes += static_cast<char>(cell.byte);
    std::vector<bool> starts(cells.size(), false);
    std::size_t i = 0;
    while (i < bytes.size()) {
        starts[i] = true;
        i += static_cast<std::size_t>(characterLength(std::string_view(bytes).substr(i)));
    }
    return starts;
}

}  // namespace

std::string* Outbox::continuable(int row, int column, Rgb reverseGlyph) {
    if (messages_.empty() || mergeRow_ != row || mergeColumn_ != column ||
        !(mergeGlyph_ == reverseGlyph))
        return nullptr;
    return &messages_.back();
}

void Outbox::cellsAdded(int row, int endColumn, Rgb reverseGlyph, bool continuable) {
    mergeRow_ = continuable ? row : -1;
    mergeColumn_ = endColumn;
    mergeGlyph_ = reverseGlyph;
}

bool ShownScreen::Cell::looksLike(const Cell& other) const {
    if (byte != other.byte || reverse != other.reverse || start != other.start) return false;
    if (blank()) return true;
    if (!(ink == other.ink)) return false;
    return !reverse || reverseGlyph == other.reverseGlyph;
}

ShownScreen::ShownScreen() = default;

void ShownScreen::drawRun(int row, int column, std::span<const DisplayCell> cells, Rgb reverseGlyph,
                          Outbox& out) {
    if (row < 0 || row >= web::gridRows) return;
    const std::vector<bool> starts = characterStarts(cells);
    // The cells of the run that fall on the grid, and the first and last that change.
    int firstChanged = -1;
    int lastChanged = -1;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int x = column + static_cast<int>(i);
        if (x < 0 || x >= web::gridColumns) continue;
        Cell fresh;
        fresh.byte = cells[i].byte;
        fresh.reverse = cells[i].reverse;
        fresh.ink = cells[i].ink;
        fresh.reverseGlyph = reverseGlyph;
        fresh.start = starts[i];
        Cell& held = at(row, x);
        if (!held.looksLike(fresh)) {
            if (firstChanged < 0) firstChanged = x;
            lastChanged = x;
        }
        held = fresh;
    }
    if (firstChanged < 0) return;
    // Whole characters only: the page pairs the bytes of a message from its first one.
    while (firstChanged > 0 && firstChanged > column && !cell(row, firstChanged).start)
        --firstChanged;
    while (lastChanged + 1 < web::gridColumns && lastChanged + 1 < column + int(cells.size()) &&
           !cell(row, lastChanged + 1).start)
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
            if (c.blank()) {
                // Take the ink of the next cell that shows one, so that it joins.
                for (int ahead = x + 1; ahead < last; ++ahead) {
                    const Cell& next = cell(row, ahead);
                    if (next.blank()) continue;
                    if (!next.reverse) openInk = next.ink;
                    break;
                }
            }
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
    const bool loneLead = lastCell.start && isLeadByte(lastCell.byte);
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
    std::copy(cells_.begin() + web::gridColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - web::gridColumns, cells_.end(), Cell{});
    out.add(typeOnly(web::GameMessage::Scroll));
}

void ShownScreen::paint(int x, int y, Rgb color, Outbox& out) {
    if (!(plane_ == color)) {
        plane_ = color;
        for (Cell& c : cells_) {
            if (!c.blank() && c.ink == color) continue;
            c = Cell{};
        }
    }
    std::string message = typeOnly(web::GameMessage::Paint);
    for (const int value : {x, y}) {
        message += static_cast<char>(value & 0xFF);
        message += static_cast<char>((value >> 8) & 0xFF);
    }
    appendRgb(message, color);
    out.add(std::move(message));
}

void ShownScreen::writeWhole(Outbox& out) const {
    std::string message = typeOnly(web::GameMessage::Clear);
    appendRgb(message, plane_);
    out.add(std::move(message));
    for (int row = 0; row < web::gridRows; ++row) {
        int first = 0;
        while (first < web::gridColumns && cell(row, first).blank())
            ++first;
        if (first == web::gridColumns) continue;
        int last = web::gridColumns;
        while (cell(row, last - 1).blank())
            --last;
        // One message per colour of reverse glyphs in the row.
        int from = first;
        Rgb glyph = cell(row, first).reverseGlyph;
        for (int x = first; x < last; ++x) {
            const Cell& c = cell(row, x);
            if (c.reverse && !(c.reverseGlyph == glyph)) {
                if (x > from) addCells(row, from, x, glyph, out);
                from = x;
                glyph = c.reverseGlyph;
            }
        }
        addCells(row, from, last, glyph, out);
    }
}

}  // namespace pekemaru::platform

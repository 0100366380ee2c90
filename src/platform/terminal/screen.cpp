#include "platform/terminal/screen.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codepage/cp932.h"

namespace pekemaru::platform {

// ---- the grid ----

CellGrid::CellGrid() {
    plane_.fill(Rgb{});
}

void CellGrid::breakPairAt(int row, int column, int first, int last) {
    GridCell& cell = cells_[index(row, column)];
    if (cell.part == CellPart::Lead && column + 1 < terminalGridColumns && column + 1 > last) {
        GridCell& trail = cells_[index(row, column + 1)];
        if (trail.part == CellPart::Trail) trail.part = CellPart::Broken;
    }
    if (cell.part == CellPart::Trail && column > 0 && column - 1 < first) {
        GridCell& lead = cells_[index(row, column - 1)];
        if (lead.part == CellPart::Lead) lead.part = CellPart::Broken;
    }
}

void CellGrid::drawRun(int row, int column, std::span<const DisplayCell> cells, Rgb reverseGlyph) {
    if (row < 0 || row >= terminalGridRows) return;
    const int first = std::max(column, 0);
    const int last = std::min(column + static_cast<int>(cells.size()), terminalGridColumns) - 1;
    if (first > last) return;
    for (int c = first; c <= last; ++c)
        breakPairAt(row, c, first, last);
    std::string bytes;
    for (const DisplayCell& cell : cells)
        bytes += static_cast<char>(cell.byte);
    std::size_t i = 0;
    while (i < cells.size()) {
        const int length = characterLength(std::string_view(bytes).substr(i));
        for (int k = 0; k < length; ++k) {
            const int c = column + static_cast<int>(i) + k;
            if (c < 0 || c >= terminalGridColumns) continue;
            const DisplayCell& in = cells[i + static_cast<std::size_t>(k)];
            GridCell& out = cells_[index(row, c)];
            out.byte = in.byte;
            out.reverse = in.reverse;
            out.ink = in.ink;
            out.reverseGlyph = reverseGlyph;
            out.behind = plane_[index(row, c)];
            // A pair cut by the grid's edge shows what is left of it as a blank.
            const bool whole = c - k >= 0 && c - k + 1 < terminalGridColumns;
            out.part = length == 1 ? CellPart::Single
                       : !whole    ? CellPart::Broken
                       : k == 0    ? CellPart::Lead
                                   : CellPart::Trail;
        }
        i += static_cast<std::size_t>(length);
    }
}

void CellGrid::clear(Rgb color) {
    for (GridCell& cell : cells_)
        cell = GridCell{.behind = color};
    plane_.fill(color);
    ++clears_;
    clearColor_ = color;
}

void CellGrid::scrollUp() {
    std::move(cells_.begin() + terminalGridColumns, cells_.end(), cells_.begin());
    for (int c = 0; c < terminalGridColumns; ++c) {
        const int row = terminalGridRows - 1;
        cells_[index(row, c)] = GridCell{.behind = plane_[index(row, c)]};
    }
}

void CellGrid::paint(int column, int row, Rgb color) {
    if (row < 0 || row >= terminalGridRows || column < 0 || column >= terminalGridColumns) return;
    // Two fills from the same cell: the plane bounded by its own colours, the display by
    // what each cell shows (a reverse cell shows its ink).
    const auto fill = [&](auto colorOf, auto paintCell) {
        std::vector<bool> seen(cells_.size(), false);
        std::vector<std::pair<int, int>> todo{{row, column}};
        while (!todo.empty()) {
            const auto [r, c] = todo.back();
            todo.pop_back();
            if (r < 0 || r >= terminalGridRows || c < 0 || c >= terminalGridColumns) continue;
            const std::size_t i = index(r, c);
            if (seen[i] || colorOf(i) == color) continue;
            seen[i] = true;
            paintCell(i);
            todo.insert(todo.end(), {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}});
        }
    };
    fill([&](std::size_t i) { return plane_[i]; }, [&](std::size_t i) { plane_[i] = color; });
    fill([&](std::size_t i) { return cells_[i].reverse ? cells_[i].ink : cells_[i].behind; },
         [&](std::size_t i) { cells_[i] = GridCell{.behind = color}; });
}

// ---- glyphs ----

bool alwaysDoubleWidth(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

namespace {

// What a single cell shows: its character, or "?" for a byte that decodes to nothing
// printable (a control code, an invalid or lone lead byte).
char32_t singleCharacter(std::uint8_t byte) {
    const char32_t c = decodeByte(byte);
    if (c < 0x20 || c == 0x7F || c == replacementCharacter) return U'?';
    return c;
}

}  // namespace

void renderRow(const CellGrid& grid, int row, GlyphRow& glyphs) {
    for (int c = 0; c < terminalGridColumns; ++c) {
        const GridCell& cell = grid.cell(row, c);
        TerminalGlyph& glyph = glyphs[static_cast<std::size_t>(c)];
        glyph = TerminalGlyph{};
        glyph.ink = cell.reverse ? cell.reverseGlyph : cell.ink;
        glyph.paper = cell.reverse ? cell.ink : cell.behind;
        glyph.reverse = cell.reverse;
        if (cell.part == CellPart::Lead && c + 1 < terminalGridColumns &&
            grid.cell(row, c + 1).part == CellPart::Trail) {
            glyph.character = decodePair(cell.byte, grid.cell(row, c + 1).byte);
            glyph.width = 2;
            glyph.ambiguous = !alwaysDoubleWidth(glyph.character);
            TerminalGlyph& right = glyphs[static_cast<std::size_t>(c + 1)];
            right = glyph;
            right.width = 0;
            ++c;
        } else if (cell.part == CellPart::Single) {
            glyph.character = singleCharacter(cell.byte);
        }
    }
}

// ---- the frame writer ----

namespace {

constexpr std::size_t shortestErase = 5;  // below this, spaces are no longer than ECH

// Whether the terminal may hold part of a double-width glyph in the cell (an ambiguous
// one too, which some terminals draw two columns wide). ECH is never used over such a
// cell: mlterm leaves wide characters standing under it, together with the erased
// columns after them, while written spaces replace them in every terminal.
bool holdsWide(const TerminalGlyph& shown) {
    return shown.width == 2 || shown.width == 0;
}

void appendCursorTo(std::string& out, int row, int column) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

}  // namespace

FrameWriter::FrameWriter(FrameStyle style, TerminalCharset& charset)
    : style_(std::move(style)), charset_(charset) {}

void FrameWriter::forget() {
    known_ = false;
}

void FrameWriter::hideCursorOnce(std::string& out) {
    if (!cursorVisible_) return;
    out += style_.hideCursor;
    cursorVisible_ = false;
}

void FrameWriter::write(const CellGrid& grid, Caret caret, int terminalColumns, std::string& out) {
    if (!known_) {
        out += style_.resetAttributes;
        std::array<bool, terminalGridRows> anyRow;
        anyRow.fill(true);
        eraseDisplay(anyRow, terminalGridColumns, out);
        TerminalGlyph unknown;
        unknown.width = 255;  // equal to nothing the grid holds
        for (GlyphRow& row : shown_)
            row.fill(unknown);
        known_ = true;
        colorsKnown_ = false;
        cursor_ = CursorState::Unknown;
        cursorVisible_ = true;  // not known: hidden or shown explicitly below
        clearsSeen_ = grid.clears();
    }
    if (grid.clears() != clearsSeen_) {
        clearsSeen_ = grid.clears();
        clearWhole(grid.clearColor(), out);
    }
    GlyphRow desired;
    for (int row = 0; row < terminalGridRows; ++row) {
        renderRow(grid, row, desired);
        writeRow(row, desired, terminalColumns, out);
    }
    if (caret.visible) {
        moveTo(caret.row, caret.column, true, out);
        if (!cursorVisible_) {
            out += style_.caretShape;
            out += style_.showCursor;
            cursorVisible_ = true;
        }
    } else {
        hideCursorOnce(out);
    }
    caret_ = caret;
}

// A whole-screen clear is one ED: in the background colour where the terminal erases with
// it (bce), otherwise in the terminal's own, and the cells are then written as they differ
// from that. Erasing row by row, or cell by cell, leaves fragments in some terminals.
void FrameWriter::clearWhole(Rgb color, std::string& out) {
    hideCursorOnce(out);
    TerminalGlyph blank;
    blank.paper = color;
    const bool monochrome = style_.depth == ColorDepth::Monochrome;
    if (style_.clearWithBackground && !monochrome) {
        setColors(blank, out);
    } else {
        out += style_.resetAttributes;
        colorsKnown_ = false;
        // The terminal's own background: equal to the grid's only without colours.
        if (!monochrome) blank.width = 255;
    }
    std::array<bool, terminalGridRows> wideRows{};
    for (int r = 0; r < terminalGridRows; ++r) {
        const GlyphRow& row = shown_[static_cast<std::size_t>(r)];
        wideRows[static_cast<std::size_t>(r)] = std::any_of(
            row.begin(), row.end(), [](const TerminalGlyph& g) { return holdsWide(g); });
    }
    eraseDisplay(wideRows, terminalGridColumns, out);
    for (GlyphRow& row : shown_)
        row.fill(blank);
}

void FrameWriter::eraseDisplay(const std::array<bool, terminalGridRows>& rows, int columns,
                               std::string& out) {
    out += "\x1b[H\x1b[2J";
    cursor_ = CursorState::Unknown;
    if (!style_.clearLeavesWideRows) return;
    // Spaces replace what ED left, in the colours it erased with, in every terminal.
    const std::string spaces(static_cast<std::size_t>(std::max(0, columns)), ' ');
    for (int r = 0; r < terminalGridRows; ++r) {
        if (!rows[static_cast<std::size_t>(r)]) continue;
        appendCursorTo(out, r, 0);
        out += spaces;
    }
}

void FrameWriter::writeRow(int row, const GlyphRow& desired, int terminalColumns,
                           std::string& out) {
    GlyphRow& shown = shown_[static_cast<std::size_t>(row)];
    std::array<bool, terminalGridColumns> changed{};
    for (int c = 0; c < terminalGridColumns; ++c)
        changed[c] = !(desired[c] == shown[c]);
    // Both halves of a double-width glyph are written together, and a terminal blanks
    // the whole of one when either half is overwritten: take partners along.
    for (bool grown = true; grown;) {
        grown = false;
        for (int c = 0; c < terminalGridColumns; ++c) {
            if (!changed[c]) continue;
            const auto take = [&](int partner) {
                if (partner >= 0 && partner < terminalGridColumns && !changed[partner]) {
                    changed[partner] = true;
                    grown = true;
                }
            };
            for (const TerminalGlyph* g :
                 {&desired[c], static_cast<const TerminalGlyph*>(&shown[c])}) {
                if (g->width == 2) take(c + 1);
                if (g->width == 0) take(c - 1);
            }
        }
    }
    int c = 0;
    while (c < terminalGridColumns) {
        if (!changed[c] || desired[c].width == 0) {
            ++c;
            continue;
        }
        hideCursorOnce(out);
        if (style_.eraseWithBackground && erasable(desired[c])) {
            if (const int erased = eraseRun(row, c, desired, changed, out); erased > 0) {
                c += erased;
                continue;
            }
        }
        const bool mayErase =
            !holdsWide(shown[c]) && (c + 1 >= terminalGridColumns || !holdsWide(shown[c + 1]));
        writeGlyph(row, c, desired[c], terminalColumns, mayErase, out);
        shown[c] = desired[c];
        if (desired[c].width == 2) shown[c + 1] = desired[c + 1];
        c += desired[c].width == 2 ? 2 : 1;
    }
}

int FrameWriter::eraseRun(int row, int column, const GlyphRow& desired,
                          const std::array<bool, 80>& changed, std::string& out) {
    int end = column;
    GlyphRow& shown = shown_[static_cast<std::size_t>(row)];
    while (end < terminalGridColumns && changed[end] && erasable(desired[end]) &&
           desired[end].paper == desired[column].paper && !holdsWide(shown[end])) {
        ++end;
    }
    const int count = end - column;
    if (static_cast<std::size_t>(count) < shortestErase) return 0;
    moveTo(row, column, true, out);
    setColors(desired[column], out);
    out += "\x1b[";
    out += std::to_string(count);
    out += 'X';
    for (int c = column; c < end; ++c)
        shown[c] = desired[c];
    return count;
}

void FrameWriter::moveTo(int row, int column, bool narrowNext, std::string& out) {
    const bool here = cursorRow_ == row && cursorColumn_ == column;
    if (here &&
        (cursor_ == CursorState::Exact || (cursor_ == CursorState::AfterWide && !narrowNext))) {
        return;
    }
    if (cursor_ == CursorState::Exact && cursorRow_ == row && column > cursorColumn_) {
        const int forward = column - cursorColumn_;
        out += "\x1b[";
        if (forward > 1) out += std::to_string(forward);
        out += 'C';
    } else {
        appendCursorTo(out, row, column);
    }
    cursor_ = CursorState::Exact;
    cursorRow_ = row;
    cursorColumn_ = column;
}

bool FrameWriter::erasable(const TerminalGlyph& glyph) const {
    return glyph.blank() && !(style_.depth == ColorDepth::Monochrome && glyph.reverse);
}

void FrameWriter::setColors(const TerminalGlyph& glyph, std::string& out) {
    if (style_.depth == ColorDepth::Monochrome) {
        // The terminal's own colours: only reverse video is switched.
        if (colorsKnown_ && glyph.reverse == reverse_) return;
        out += style_.resetAttributes;
        if (glyph.reverse) out += style_.reverseOn;
        reverse_ = glyph.reverse;
        colorsKnown_ = true;
        return;
    }
    const bool inkSeen = !glyph.blank();
    if (!colorsKnown_) {
        appendColors(out, glyph.ink, glyph.paper, style_.depth);
        ink_ = glyph.ink;
        paper_ = glyph.paper;
        colorsKnown_ = true;
        return;
    }
    const bool inkDiffers = inkSeen && glyph.ink != ink_;
    const bool paperDiffers = glyph.paper != paper_;
    if (inkDiffers && paperDiffers) {
        appendColors(out, glyph.ink, glyph.paper, style_.depth);
    } else if (inkDiffers) {
        appendForeground(out, glyph.ink, style_.depth);
    } else if (paperDiffers) {
        appendBackground(out, glyph.paper, style_.depth);
    }
    if (inkDiffers) ink_ = glyph.ink;
    paper_ = glyph.paper;
}

void FrameWriter::writeGlyph(int row, int column, const TerminalGlyph& glyph, int terminalColumns,
                             bool mayErase, std::string& out) {
    const std::string& bytes = charset_.encode(glyph.character);
    const bool wide = glyph.width == 2;
    // What the terminal's character set cannot show becomes question marks, one per cell.
    const std::string_view shown = bytes.empty() ? (wide ? "??" : "?") : std::string_view(bytes);
    if (!wide) {
        moveTo(row, column, true, out);
        setColors(glyph, out);
        out += shown;
        cursorColumn_ = column + 1;
    } else if (!glyph.ambiguous || bytes.empty()) {
        moveTo(row, column, bytes.empty(), out);
        setColors(glyph, out);
        out += shown;
        cursorColumn_ = column + 2;
        if (!bytes.empty()) cursor_ = CursorState::AfterWide;
    } else {
        // Blank both cells first, so that a terminal drawing the glyph one column wide
        // leaves the second one blank, then put the cursor back absolutely.
        moveTo(row, column, true, out);
        setColors(glyph, out);
        if (style_.eraseWithBackground && mayErase) {
            out += "\x1b[2X";
        } else {
            out += "  ";
            cursorColumn_ = column + 2;
            moveTo(row, column, true, out);
        }
        out += shown;
        cursor_ = CursorState::Unknown;
    }
    if (cursorColumn_ >= terminalColumns) cursor_ = CursorState::Unknown;
}

namespace {

// `text` in lines of at most `columns` characters (ASCII), broken at spaces; a word longer
// than a line is cut.
std::vector<std::string> wrapped(std::string_view text, int columns) {
    const auto width = static_cast<std::size_t>(std::max(1, columns));
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        std::string word(text.substr(0, space));
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        if (line.size() > width) line.resize(width);
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

void FrameWriter::writeTooSmall(int columns, int rows, std::string& out) {
    out += style_.resetAttributes;
    std::array<bool, terminalGridRows> anyRow{};
    for (int r = 0; r < std::min(rows, terminalGridRows); ++r)
        anyRow[static_cast<std::size_t>(r)] = true;
    eraseDisplay(anyRow, std::min(columns, terminalGridColumns), out);
    std::vector<std::string> lines =
        wrapped("Please make the terminal at least 80 x 24 (it is " + std::to_string(columns) +
                    " x " + std::to_string(rows) + ")",
                columns);
    // The game stands still meanwhile; the one key it takes is the one that ends it.
    for (std::string& line : wrapped("Ctrl+C ends the game", columns))
        lines.push_back(std::move(line));
    // One row short at full width: most likely an input method's status line.
    if (rows == terminalGridRows - 1 && columns >= terminalGridColumns) {
        for (std::string& line :
             wrapped("A status line such as uim-fep's takes a row: uim-fep -s none gives it back",
                     columns))
            lines.push_back(std::move(line));
    }
    for (int r = 0; r < std::min(rows, static_cast<int>(lines.size())); ++r) {
        appendCursorTo(out, r, 0);
        out += lines[static_cast<std::size_t>(r)];
    }
    out += style_.hideCursor;
    known_ = false;
    cursorVisible_ = false;
}

}  // namespace pekemaru::platform

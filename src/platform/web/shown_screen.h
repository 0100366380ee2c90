#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/web/protocol.h"

namespace pekemaru::platform {

// The messages waiting to be sent, in order. A Cells message that continues the last one
// (same row and reverse glyph colour, starting where it ended) is merged into it.
class Outbox {
  public:
    void add(std::string message) {
        messages_.push_back(std::move(message));
        mergeRow_ = -1;
    }
    // The last message, when it is Cells that a run of `row` from `column` continues.
    std::string* continuable(int row, int column, Rgb reverseGlyph);
    // No run continues the last message.
    void endMessage() { mergeRow_ = -1; }
    // Ends a Cells message just added: whether a run may continue it (its last byte is no
    // lone lead byte, which would pair with the next run's first byte on the page).
    void cellsAdded(int row, int endColumn, Rgb reverseGlyph, bool continuable);

    bool empty() const { return messages_.empty(); }
    std::vector<std::string> take() {
        mergeRow_ = -1;
        return std::exchange(messages_, {});
    }

  private:
    std::vector<std::string> messages_;
    int mergeRow_ = -1;
    int mergeColumn_ = 0;
    Rgb mergeGlyph_{};
};

// What the page shows, as the game's drawing calls left it: the cells, the colour of the
// graphics plane (only Clear and Paint draw on it, so it is always of one colour), and
// the caret and line-input state. It turns drawing calls into the messages that bring
// the page up to date, sending only what changes, and gives the whole screen again for
// a page that has lost it.
class ShownScreen {
  public:
    struct Cell {
        std::uint8_t byte = ' ';
        bool reverse = false;
        Rgb ink{255, 255, 255};
        Rgb reverseGlyph{};
        // Which half of a double-byte glyph the cell shows, and the glyph's other byte. A
        // half whose other cell has since been drawn over still shows its half.
        enum class Half : std::uint8_t { None, Left, Right };
        Half half = Half::None;
        std::uint8_t otherByte = 0;
        bool start() const { return half != Half::Right; }
        // Blank: a space that is not reversed shows only the plane; its ink is not seen.
        bool blank() const { return byte == ' ' && !reverse; }
        bool looksLike(const Cell& other) const;
    };

    ShownScreen();

    // Each adds the messages for the change to `out` (nothing for a run that changes
    // nothing).
    void drawRun(int row, int column, std::span<const DisplayCell> cells, Rgb reverseGlyph,
                 Outbox& out);
    void clear(Rgb color, Outbox& out);
    void scrollUp(Outbox& out);
    // The plane takes the colour when it is of another; the cells the fill covers lose
    // their text (all but glyphs of the colour itself, which bound it).
    void paint(int x, int y, Rgb color, Outbox& out);

    // Every message that draws the screen as it is, from nothing (after Screen).
    void writeWhole(Outbox& out) const;

    const Cell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * web::gridColumns + column)];
    }
    Rgb plane() const { return plane_; }

  private:
    Cell& at(int row, int column) {
        return cells_[static_cast<std::size_t>(row * web::gridColumns + column)];
    }
    // Adds cells [first, last) of `row` as they are held now; `reverseGlyph` is the
    // colour of the message (that of its reverse cells).
    void addCells(int row, int first, int last, Rgb reverseGlyph, Outbox& out) const;
    // Whether the cell shows half a glyph whose other half has been drawn over.
    bool brokenHalf(int row, int column) const;
    // The whole screen again, one row.
    void writeRow(int row, Outbox& out) const;

    std::array<Cell, web::gridColumns * web::gridRows> cells_{};
    Rgb plane_{};
};

}  // namespace pekemaru::platform

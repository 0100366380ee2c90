#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/codepage/terminal_charset.h"
#include "platform/platform.h"
#include "platform/terminal/colors.h"

namespace pekemaru::platform {

inline constexpr int terminalGridColumns = 80;
inline constexpr int terminalGridRows = 24;

// Which part of a character a cell holds. A pair whose other half was overwritten is
// broken: the remaining half shows as a blank (the window would show half a glyph).
enum class CellPart : std::uint8_t { Single, Lead, Trail, Broken };

// One cell of the terminal's display: the byte and colours as drawn, and the colour of
// the graphics plane shown behind it.
struct GridCell {
    std::uint8_t byte = ' ';
    CellPart part = CellPart::Single;
    bool reverse = false;
    Rgb ink{255, 255, 255};
    Rgb reverseGlyph{};
    Rgb behind{};  // the plane's colour shown in the cell; moves with the cell when scrolling
};

// The display as cells: what the game's drawing calls leave on the screen, with the
// graphics plane kept as one colour per cell (the terminal has no pixels).
class CellGrid {
  public:
    CellGrid();

    void drawRun(int row, int column, std::span<const DisplayCell> cells, Rgb reverseGlyph);
    void clear(Rgb color);
    void scrollUp();
    // Flood fill of the cells around (column, row) that are not of `color`, on the plane
    // and on the display; filled cells of the display lose their text.
    void paint(int column, int row, Rgb color);

    const GridCell& cell(int row, int column) const { return cells_[index(row, column)]; }
    Rgb plane(int row, int column) const { return plane_[index(row, column)]; }
    // How many times the whole grid was cleared, and the colour of the last clear.
    std::uint32_t clears() const { return clears_; }
    Rgb clearColor() const { return clearColor_; }

  private:
    static std::size_t index(int row, int column) {
        return static_cast<std::size_t>(row * terminalGridColumns + column);
    }
    void breakPairAt(int row, int column, int first, int last);

    std::array<GridCell, terminalGridColumns * terminalGridRows> cells_;
    std::array<Rgb, terminalGridColumns * terminalGridRows> plane_;
    std::uint32_t clears_ = 0;
    Rgb clearColor_{};
};

// What the terminal shows in one cell.
struct TerminalGlyph {
    char32_t character = ' ';
    std::uint8_t width = 1;  // 1; 2 for the left cell of a double-width glyph, 0 for its right
    bool ambiguous = false;  // two cells in the grid, but one column in many terminals
    bool reverse = false;    // a reverse cell (ink and paper below are already swapped)
    Rgb ink;
    Rgb paper;

    bool blank() const { return character == ' ' && width == 1; }
    friend bool operator==(const TerminalGlyph& a, const TerminalGlyph& b) {
        // The ink of a blank cell is not seen.
        return a.character == b.character && a.width == b.width && a.paper == b.paper &&
               a.reverse == b.reverse && (a.blank() || a.ink == b.ink);
    }
};

// The glyph of a character that takes two grid cells: whether every terminal gives it two
// columns (East Asian Wide and Fullwidth), or it is of ambiguous width.
bool alwaysDoubleWidth(char32_t character);

// The terminal glyphs of one row of the grid.
using GlyphRow = std::array<TerminalGlyph, terminalGridColumns>;
void renderRow(const CellGrid& grid, int row, GlyphRow& glyphs);

struct Caret {
    bool visible = false;
    int column = 0;
    int row = 0;
    friend bool operator==(Caret, Caret) = default;
};

// How the frame writer may talk to the terminal.
struct FrameStyle {
    ColorDepth depth = ColorDepth::Direct;
    bool eraseWithBackground = false;  // ECH fills with the current background (bce + ech)
    bool clearWithBackground = false;  // ED fills with the current background (bce)
    // ED leaves rows that hold double-width characters partly standing (mlterm 3.9): a
    // whole-screen clear then writes spaces over those rows too.
    bool clearLeavesWideRows = false;
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
    std::string caretShape;  // written whenever the caret is shown; empty: the terminal's own
    std::string resetAttributes = "\x1b[m";
    std::string reverseOn = "\x1b[7m";  // for Monochrome: reverse video
};

// Brings the terminal from what it shows to what the grid holds, writing only the cells
// that differ. Double-width glyphs of ambiguous width are written so that they look right
// whether the terminal draws them one or two columns wide, and the cursor is placed
// absolutely after them and after every run of double-width glyphs, so that no row
// shifts whatever width the terminal gives a character.
class FrameWriter {
  public:
    FrameWriter(FrameStyle style, TerminalCharset& charset);

    // The terminal's contents are unknown (first frame, resized, continued after a stop):
    // the next frame clears it and writes every cell.
    void forget();
    // Appends the frame's bytes to `out`; nothing when nothing changed. `terminalColumns`
    // is the terminal's width (the cursor stops at its last column).
    void write(const CellGrid& grid, Caret caret, int terminalColumns, std::string& out);
    // The terminal is smaller than the grid: a line asking for a larger one, and how to end.
    void writeTooSmall(int columns, int rows, std::string& out);

  private:
    enum class CursorState : std::uint8_t { Unknown, Exact, AfterWide };

    void writeRow(int row, const GlyphRow& desired, int terminalColumns, std::string& out);
    void moveTo(int row, int column, bool narrowNext, std::string& out);
    void setColors(const TerminalGlyph& glyph, std::string& out);
    // Whether a blank cell may be erased instead of written: erasing gives the current
    // background, never reverse video.
    bool erasable(const TerminalGlyph& glyph) const;
    // `mayErase`: neither cell of the glyph holds part of a wide glyph on the terminal.
    void writeGlyph(int row, int column, const TerminalGlyph& glyph, int terminalColumns,
                    bool mayErase, std::string& out);
    int eraseRun(int row, int column, const GlyphRow& desired, const std::array<bool, 80>& changed,
                 std::string& out);
    void hideCursorOnce(std::string& out);
    void clearWhole(Rgb color, std::string& out);
    // ED, and spaces over the rows it may leave standing (`rows`: the first `count`
    // rows, each `columns` wide, for a terminal whose contents are not known).
    void eraseDisplay(const std::array<bool, terminalGridRows>& rows, int columns,
                      std::string& out);

    FrameStyle style_;
    TerminalCharset& charset_;
    std::array<GlyphRow, terminalGridRows> shown_{};
    bool known_ = false;
    bool cursorVisible_ = false;
    bool colorsKnown_ = false;
    bool reverse_ = false;  // Monochrome: whether reverse video is on
    Rgb ink_;
    Rgb paper_;
    CursorState cursor_ = CursorState::Unknown;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    Caret caret_;
    std::uint32_t clearsSeen_ = 0;
};

}  // namespace pekemaru::platform

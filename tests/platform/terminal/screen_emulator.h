#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pekemaru::testing {

// A small terminal for tests: it reads what the program writes (UTF-8 text, cursor
// positioning, colours, erasing) into a grid of cells, as a terminal with wrapping at the
// last column switched off would. Characters of ambiguous East Asian width take one column
// or two, as chosen; wide characters two. Sequences it does not know are skipped.
class ScreenEmulator {
  public:
    // How ECH (erase characters) treats wide characters: blanking every column, as xterm
    // and VTE do, or, like mlterm, leaving a wide character standing together with the
    // rest of the erased columns after it.
    enum class EraseCharacters { Columns, KeepsWide };
    // What erasing (ED, ECH) fills the cells with: the current background (bce), or the
    // terminal's default.
    enum class EraseBackground { Current, Default };

    struct Color {
        int kind = 0;   // 0 the terminal's default, 1 direct (rgb), 2 palette index
        int value = 0;  // 0xRRGGBB, or the palette index (0..255)
        friend bool operator==(Color, Color) = default;
    };
    struct Cell {
        std::string text = " ";  // UTF-8; empty for the right half of a wide character
        Color ink;
        Color paper;
        bool reverse = false;  // written in reverse video (erased cells never are)
    };

    ScreenEmulator(int columns, int rows, int ambiguousWidth,
                   EraseCharacters erase = EraseCharacters::Columns,
                   EraseBackground background = EraseBackground::Current);

    void feed(std::string_view bytes);
    // Like mlterm 3.9, ED (erase in display) leaves every row that holds a wide character
    // as it was (mlterm leaves parts of them standing: a worst case).
    void eraseDisplayLeavesWideRows() { edLeavesWideRows_ = true; }

    const Cell& cell(int row, int column) const;
    // The row's text, the right halves of wide characters left out.
    std::string rowText(int row) const;
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool alternateScreen() const { return alternate_; }
    int bells() const { return bells_; }
    // Bytes the emulator could not make sense of (control codes, broken UTF-8).
    const std::string& garbage() const { return garbage_; }

    static Color rgb(int r, int g, int b) { return {1, (r << 16) | (g << 8) | b}; }

  private:
    bool edLeavesWideRows_ = false;
    void put(char32_t character);
    void escape(std::string_view sequence);
    void csi(std::string_view parameters, char final);
    void sgr(const std::vector<int>& values);
    void eraseCell(int row, int column);
    Color erasedPaper() const;
    Cell& at(int row, int column);

    int columns_;
    int rows_;
    int ambiguousWidth_;
    EraseCharacters erase_;
    EraseBackground background_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
    Color ink_;
    Color paper_;
    bool reverse_ = false;
    bool cursorVisible_ = true;
    bool alternate_ = false;
    int bells_ = 0;
    std::string pending_;  // an unfinished escape sequence or UTF-8 character
    std::string garbage_;
};

}  // namespace pekemaru::testing

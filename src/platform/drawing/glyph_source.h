#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace pekemaru::platform {

class GlyphFont;

// One glyph as an 8-bit coverage mask exactly one or two cells large, the glyph already
// placed at the cell origin and clipped to its cells.
struct GlyphMask {
    // Columns [begin, end) of one row of the mask that hold any coverage.
    struct Span {
        std::uint16_t begin = 0;
        std::uint16_t end = 0;
    };

    int cells = 1;                       // 1 for a single-byte code, 2 for a double-byte code
    int width = 0;                       // cells * cell width
    int height = 0;                      // cell height
    std::vector<std::uint8_t> coverage;  // width * height bytes, row by row; 255 is full ink
    std::vector<Span> rows;              // height entries; begin == end for an empty row
};

// The glyphs of code page 932 in one fixed-pitch Japanese font at one pixel size. Every
// glyph is rendered once, on first use, and kept.
class GlyphSource {
  public:
    // The fixed-pitch Japanese font found through fontconfig (IPAGothic by preference,
    // then monospace:lang=ja), checked for Japanese glyphs and a 1:2 ratio of half-width
    // to full-width advances, at `pixelSize` (even; odd sizes are raised by one). When no
    // such font can be opened, simple boxes stand in for the glyphs so that the program
    // still runs; hasFont() then tells.
    static std::unique_ptr<GlyphSource> open(int pixelSize);

    // The font in the file at `path`; nullptr when it cannot be opened or fails the check.
    static std::unique_ptr<GlyphSource> openFile(const std::string& path, int pixelSize);

    // Boxes only, in cells of the given size.
    static std::unique_ptr<GlyphSource> boxes(CellSize cell);

    ~GlyphSource();
    GlyphSource(const GlyphSource&) = delete;
    GlyphSource& operator=(const GlyphSource&) = delete;

    // Width of "." and the height of the font.
    CellSize cellSize() const { return cell_; }
    bool hasFont() const;
    // The font file in use; empty for boxes.
    const std::string& fontFile() const { return fontFile_; }

    // The glyph of a single byte, one cell wide. Bytes that do not decode alone (lead
    // bytes, 0x80, 0xA0, 0xFD..0xFF) and characters the font lacks (control codes) give
    // the replacement glyph.
    const GlyphMask& singleByte(std::uint8_t byte);

    // The glyph of a double-byte code, two cells wide; the replacement glyph two cells
    // wide when the pair does not decode or the font lacks the character.
    const GlyphMask& doubleByte(std::uint8_t lead, std::uint8_t trail);

    // A hollow box one or two cells wide.
    const GlyphMask& replacement(int cells);

  private:
    GlyphSource(CellSize cell, std::unique_ptr<GlyphFont> font, std::string fontFile);
    const GlyphMask& cached(std::size_t code, char32_t character, int cells);
    GlyphMask render(char32_t character, int cells) const;
    GlyphMask emptyMask(int cells) const;
    const GlyphMask*& slot(std::size_t code);  // nullptr until the glyph is cached

    CellSize cell_;
    std::unique_ptr<GlyphFont> font_;
    std::string fontFile_;
    std::deque<GlyphMask> masks_;  // every glyph rendered so far
    // By code: byte, or lead * 256 + trail; a row of 256 codes is made when one of its
    // codes is first asked for, as a screen uses a few of the 256 rows.
    static constexpr std::size_t rowLength = 256;
    using Row = std::array<const GlyphMask*, rowLength>;
    std::array<std::unique_ptr<Row>, rowLength> byCode_;
    const GlyphMask* replacement_[2] = {};  // one and two cells wide
};

}  // namespace pekemaru::platform

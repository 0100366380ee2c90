#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

struct _TTF_Font;

namespace pekemaru::platform {

// One font file opened with SDL_ttf at one pixel size, drawing single glyphs into
// coverage masks of the cell grid.
class GlyphFont {
  public:
    // nullptr when the file cannot be opened or the font does not fit the grid: it must
    // have あ, and full-width characters must advance exactly twice as far as half-width.
    static std::unique_ptr<GlyphFont> open(const std::string& path, int pixelSize);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    // Width of "." and the height of the font.
    CellSize cellSize() const { return cell_; }
    bool provides(char32_t character) const;

    // Draws the glyph into `coverage` (width * height bytes, row by row) with its pen at
    // the left edge and the font's common baseline, clipped to the mask.
    void draw(char32_t character, std::uint8_t* coverage, int width, int height) const;

  private:
    GlyphFont(_TTF_Font* font, _TTF_Font* lightFont, CellSize cell);
    int chooseRaise() const;
    bool drawWith(_TTF_Font* font, char32_t character, std::uint8_t* coverage, int width,
                  int height) const;

    _TTF_Font* font_;
    _TTF_Font* lightFont_;  // the same face with light hinting, for glyphs lost otherwise
    CellSize cell_;
    int raise_ = 0;  // rows by which glyphs are drawn above SDL_ttf's own placement
};

}  // namespace pekemaru::platform

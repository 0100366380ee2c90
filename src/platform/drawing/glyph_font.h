#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

struct _TTF_Font;

namespace pekemaru::platform {

class MappedFile;

// One font file, mapped into memory and opened with SDL_ttf at one pixel size, drawing single
// glyphs into coverage masks of the cell grid.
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
    GlyphFont(std::unique_ptr<MappedFile> file, _TTF_Font* font, _TTF_Font* lightFont,
              CellSize cell);
    // Rows by which glyphs are drawn above SDL_ttf's own placement; the first call waits
    // for its measurement.
    int raise() const;
    static bool drawWith(_TTF_Font* font, int raised, char32_t character, std::uint8_t* coverage,
                         int width, int height);

    std::unique_ptr<MappedFile> file_;  // what both faces read: freed after them
    _TTF_Font* font_;
    _TTF_Font* lightFont_;  // the same face with light hinting, for glyphs lost otherwise
    CellSize cell_;
    mutable std::future<int> raising_;  // the raise, measured with lightFont_ before its hinting
    mutable std::optional<int> raise_;
};

}  // namespace pekemaru::platform

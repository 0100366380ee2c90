/*
 * Renders code page 932 characters into coverage masks with SDL_ttf, with one table entry per
 * possible code. openFile() takes a font only after the grid check and derives the cell size from
 * it; open() tries the candidates in order and falls back to boxes. A lookup returns the entry if
 * it is set; otherwise cached() fills it with a rendered mask or a shared replacement box.
 * render() copies the surface's alpha into the mask and then records the row spans.
 */
#include "platform/glyph_source.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/font_lookup.h"

namespace pekemaru::platform {

// Owns one SDL_ttf face and one TTF_Init() reference. SDL_ttf counts initializations, so each
// successful one needs its own TTF_Quit(): the constructor calls it when the face cannot be
// opened, the destructor otherwise. A null font marks a failed construction with nothing left to
// release.
struct GlyphSource::Font {
    TTF_Font* font = nullptr;
    int ascent = 0;

    Font(const std::string& path, int pixelSize) {
        if (TTF_Init() != 0) return;
        font = TTF_OpenFont(path.c_str(), pixelSize);
        if (font == nullptr) {
            TTF_Quit();
            return;
        }
        ascent = TTF_FontAscent(font);
    }
    ~Font() {
        if (font == nullptr) return;
        TTF_CloseFont(font);
        TTF_Quit();
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int advance(char32_t c) const {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, c, &minX, &maxX, &minY, &maxY, &advance) != 0) return -1;
        return advance;
    }

    // A fixed-pitch font that can show Japanese: あ is there and full-width characters
    // advance exactly twice as far as half-width ones.
    bool fitsTheGrid() const {
        if (!TTF_GlyphIsProvided32(font, U'あ') || !TTF_GlyphIsProvided32(font, U'A')) {
            return false;
        }
        // If A advances by 8, あ must give 16 and the full stop 8. Requiring half > 0 also turns
        // down a failed measurement, which advance() reports as -1.
        const int half = advance(U'A');
        return half > 0 && advance(U'あ') == 2 * half && advance(U'.') == half;
    }
};

namespace {

constexpr std::size_t codeCount = 65536;

// 15 gives 16, 16 stays, and zero or a negative size gives 2, so a box cell is at least one pixel
// wide.
int evenSize(int pixelSize) {
    return std::max(2, pixelSize + (pixelSize & 1));
}

// Records which columns of each row hold any coverage, so that drawing skips the rest.
void findSpans(GlyphMask& mask) {
    mask.rows.assign(static_cast<std::size_t>(mask.height), {});
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* row = &mask.coverage[static_cast<std::size_t>(y * mask.width)];
        // Only the outer zeros are trimmed: 0 7 0 3 0 0 gives begin 1 and end 4.
        int begin = 0;
        while (begin < mask.width && row[begin] == 0)
            ++begin;
        int end = mask.width;
        while (end > begin && row[end - 1] == 0)
            --end;
        if (begin < end) {
            mask.rows[static_cast<std::size_t>(y)] = {static_cast<std::uint16_t>(begin),
                                                      static_cast<std::uint16_t>(end)};
        }
    }
}

void setCoverage(GlyphMask& mask, int x, int y, std::uint8_t value) {
    mask.coverage[static_cast<std::size_t>(y * mask.width + x)] = value;
}

// An outline one pixel inside the cells.
void drawHollowBox(GlyphMask& mask) {
    const int right = mask.width - 2;
    const int bottom = mask.height - 2;
    for (int x = 1; x <= right; ++x) {
        setCoverage(mask, x, 1, 255);
        setCoverage(mask, x, bottom, 255);
    }
    for (int y = 1; y <= bottom; ++y) {
        setCoverage(mask, 1, y, 255);
        setCoverage(mask, right, y, 255);
    }
}

void drawSolidBox(GlyphMask& mask) {
    // An 8 by 16 cell is filled over columns 1 to 6 and rows 3 to 12; a cell six pixels high or
    // less gets no ink.
    for (int y = 3; y < mask.height - 3; ++y) {
        for (int x = 1; x < mask.width - 1; ++x)
            setCoverage(mask, x, y, 255);
    }
}

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\u3000';
}

}  // namespace

std::unique_ptr<GlyphSource> GlyphSource::open(int pixelSize) {
    for (const std::string& file : japaneseFontCandidates()) {
        if (auto source = openFile(file, pixelSize)) return source;
    }
    const int size = evenSize(pixelSize);
    return boxes({size / 2, size});
}

std::unique_ptr<GlyphSource> GlyphSource::openFile(const std::string& path, int pixelSize) {
    auto font = std::make_unique<Font>(path, evenSize(pixelSize));
    // The null test comes first because fitsTheGrid() hands the face to SDL_ttf. Returning early
    // here or below destroys the Font, which closes the face.
    if (font->font == nullptr || !font->fitsTheGrid()) return nullptr;
    int width = 0;
    if (TTF_SizeUTF8(font->font, ".", &width, nullptr) != 0 || width <= 0) return nullptr;
    const CellSize cell{width, TTF_FontHeight(font->font)};
    if (cell.height <= 0) return nullptr;
    return std::unique_ptr<GlyphSource>(new GlyphSource(cell, std::move(font), path));
}

std::unique_ptr<GlyphSource> GlyphSource::boxes(CellSize cell) {
    return std::unique_ptr<GlyphSource>(new GlyphSource(cell, nullptr, {}));
}

GlyphSource::GlyphSource(CellSize cell, std::unique_ptr<Font> font, std::string fontFile)
    : cell_(cell), font_(std::move(font)), fontFile_(std::move(fontFile)), byCode_(codeCount) {
    for (int cells = 1; cells <= 2; ++cells) {
        GlyphMask& box = masks_.emplace_back(emptyMask(cells));
        drawHollowBox(box);
        findSpans(box);
        // This address is kept for the life of the object, so masks_ must not relocate its
        // elements when cached() adds more.
        replacement_[cells - 1] = &box;
    }
}

GlyphSource::~GlyphSource() = default;

bool GlyphSource::hasFont() const {
    return font_ != nullptr;
}

const GlyphMask& GlyphSource::replacement(int cells) {
    return *replacement_[cells == 2 ? 1 : 0];
}

const GlyphMask& GlyphSource::singleByte(std::uint8_t byte) {
    const GlyphMask* mask = byCode_[byte];
    return mask != nullptr ? *mask : cached(byte, decodeByte(byte), 1);
}

const GlyphMask& GlyphSource::doubleByte(std::uint8_t lead, std::uint8_t trail) {
    const std::size_t code = std::size_t{lead} * 256 + trail;
    const GlyphMask* mask = byCode_[code];
    return mask != nullptr ? *mask : cached(code, decodePair(lead, trail), 2);
}

const GlyphMask& GlyphSource::cached(std::size_t code, char32_t character, int cells) {
    const bool shown = character != replacementCharacter &&
                       (font_ == nullptr ? character >= U' ' && character != 0x7F
                                         : TTF_GlyphIsProvided32(font_->font, character) != 0);
    // Codes that cannot be shown point at the shared box, so they too are settled on the first
    // request.
    byCode_[code] =
        shown ? &masks_.emplace_back(render(character, cells)) : replacement_[cells - 1];
    return *byCode_[code];
}

GlyphMask GlyphSource::emptyMask(int cells) const {
    GlyphMask mask;
    mask.cells = cells;
    mask.width = cells * cell_.width;
    mask.height = cell_.height;
    mask.coverage.assign(static_cast<std::size_t>(mask.width * mask.height), 0);
    return mask;
}

// Renders the glyph with its pen origin at the left edge of the cell and its top line at
// the top of the cell, whatever the rendered surface's size, and clips it to the cells.
GlyphMask GlyphSource::render(char32_t character, int cells) const {
    GlyphMask mask = emptyMask(cells);
    if (font_ == nullptr) {
        if (!isBlank(character)) drawSolidBox(mask);
        findSpans(mask);
        return mask;
    }
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    TTF_GlyphMetrics32(font_->font, character, &minX, &maxX, &minY, &maxY, &advance);
    SDL_Surface* surface =
        TTF_RenderGlyph32_Blended(font_->font, character, SDL_Color{255, 255, 255, 255});
    // The caller gets a copy of the box with its spans already recorded, so findSpans() can be
    // skipped.
    if (surface == nullptr) return *replacement_[cells - 1];
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb != nullptr && SDL_LockSurface(argb) == 0) {
        // The surface grows to the left for glyphs that start before the pen and upwards
        // for glyphs that rise above the ascent.
        const int originX = std::max(0, -minX);
        // With an ascent of 14 and a maxY of 16, originY is 2 and the copy starts at the surface's
        // third row. A surface 20 rows high then leaves min(16, 18) = 16 rows for a cell of height
        // 16.
        const int originY = std::max(0, maxY - font_->ascent);
        const int rows = std::min(mask.height, argb->h - originY);
        const int columns = std::min(mask.width, argb->w - originX);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* source =
                static_cast<const std::uint8_t*>(argb->pixels) + (y + originY) * argb->pitch;
            for (int x = 0; x < columns; ++x) {
                std::uint32_t pixel = 0;
                // Alpha is the top byte of an ARGB8888 value on either byte order, and it holds
                // the coverage because the glyph is drawn in opaque white. Copying the four bytes
                // out avoids reading the pixel buffer through a pointer of another type.
                std::memcpy(&pixel, source + 4 * (x + originX), sizeof pixel);
                setCoverage(mask, x, y, static_cast<std::uint8_t>(pixel >> 24));
            }
        }
        SDL_UnlockSurface(argb);
    }
    // Without a conversion argb is the surface itself, and freeing it here as well would free it
    // twice.
    if (argb != nullptr && argb != surface) SDL_FreeSurface(argb);
    SDL_FreeSurface(surface);
    findSpans(mask);
    return mask;
}

}  // namespace pekemaru::platform

#include "platform/drawing/glyph_font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/codepage/cp932.h"
#include "platform/drawing/mapped_file.h"

namespace pekemaru::platform {
namespace {

struct Metrics {
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    bool valid = false;
};

Metrics metricsOf(TTF_Font* font, char32_t c) {
    Metrics m;
    m.valid = TTF_GlyphMetrics32(font, c, &m.minX, &m.maxX, &m.minY, &m.maxY, &m.advance) == 0;
    return m;
}

bool fitsTheGrid(TTF_Font* font) {
    if (!TTF_GlyphIsProvided32(font, U'あ') || !TTF_GlyphIsProvided32(font, U'A')) return false;
    const int half = metricsOf(font, U'A').advance;
    return half > 0 && metricsOf(font, U'あ').advance == 2 * half &&
           metricsOf(font, U'.').advance == half;
}

// The characters whose extent decides where the baseline goes: the single-byte
// characters, the symbols, kana, Greek, Cyrillic and box drawing rows, and a row of kanji.
template <class F>
void forSampleCharacters(F&& f) {
    for (int b = 0x21; b <= 0xDF; ++b) {
        const char32_t c = decodeByte(static_cast<std::uint8_t>(b));
        if (c != replacementCharacter) f(c);
    }
    for (const int lead : {0x81, 0x82, 0x83, 0x84, 0x88}) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char32_t c =
                decodePair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            if (c != replacementCharacter) f(c);
        }
    }
}

// SDL_ttf puts the baseline at the rounded-up ascent, which at many sizes leaves the
// descenders (and the underscore) below the font height, where the cell clips them.
// Raising every glyph by the same zero to two rows, the one that clips the fewest of
// the sample characters, keeps the baseline common and the glyphs whole.
int chooseRaise(TTF_Font* font, int cellHeight) {
    const int ascent = TTF_FontAscent(font);
    std::array<int, 3> clipped{};
    forSampleCharacters([&](char32_t c) {
        if (TTF_GlyphIsProvided32(font, c) == 0) return;
        const Metrics m = metricsOf(font, c);
        if (!m.valid || m.maxX <= m.minX) return;
        for (int raise = 0; raise < static_cast<int>(clipped.size()); ++raise) {
            const int top = ascent - raise - m.maxY;
            const int bottom = ascent - raise - m.minY + (m.maxY == m.minY ? 1 : 0);
            if (top < 0 || bottom > cellHeight) ++clipped[static_cast<std::size_t>(raise)];
        }
    });
    return static_cast<int>(std::min_element(clipped.begin(), clipped.end()) - clipped.begin());
}

// A face read from the mapped file; SDL_ttf frees the reader with the face.
TTF_Font* openFace(const MappedFile& file, int pixelSize) {
    if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
    SDL_RWops* reader = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    return reader != nullptr ? TTF_OpenFontRW(reader, 1, pixelSize) : nullptr;
}

}  // namespace

std::unique_ptr<GlyphFont> GlyphFont::open(const std::string& path, int pixelSize) {
    std::unique_ptr<MappedFile> file = MappedFile::open(path);
    if (!file || TTF_Init() != 0) return nullptr;
    TTF_Font* font = openFace(*file, pixelSize);
    TTF_Font* light = openFace(*file, pixelSize);
    int width = 0;
    if (font != nullptr && light != nullptr && fitsTheGrid(font) &&
        TTF_SizeUTF8(font, ".", &width, nullptr) == 0 && width > 0 && TTF_FontHeight(font) > 0) {
        return std::unique_ptr<GlyphFont>(
            new GlyphFont(std::move(file), font, light, CellSize{width, TTF_FontHeight(font)}));
    }
    if (font != nullptr) TTF_CloseFont(font);
    if (light != nullptr) TTF_CloseFont(light);
    TTF_Quit();
    return nullptr;
}

// The raise takes a thousand hinted glyph outlines: the second face measures them on a
// thread of its own while the window is being set up, and takes light hinting once done.
// Each face is used by one thread at a time, as FreeType requires.
GlyphFont::GlyphFont(std::unique_ptr<MappedFile> file, TTF_Font* font, TTF_Font* lightFont,
                     CellSize cell)
    : file_(std::move(file)),
      font_(font),
      lightFont_(lightFont),
      cell_(cell),
      raising_(std::async(std::launch::async | std::launch::deferred, chooseRaise, lightFont,
                          cell.height)) {}

GlyphFont::~GlyphFont() {
    if (raising_.valid()) raising_.wait();
    TTF_CloseFont(font_);
    TTF_CloseFont(lightFont_);
    TTF_Quit();
}

int GlyphFont::raise() const {
    if (!raise_) {
        raise_ = raising_.get();
        TTF_SetFontHinting(lightFont_, TTF_HINTING_LIGHT);
    }
    return *raise_;
}

bool GlyphFont::provides(char32_t character) const {
    return TTF_GlyphIsProvided32(font_, character) != 0;
}

void GlyphFont::draw(char32_t character, std::uint8_t* coverage, int width, int height) const {
    const int raised = raise();
    if (drawWith(font_, raised, character, coverage, width, height)) return;
    // With full hinting SDL_ttf loses a few thin glyphs below the baseline (the underscore
    // at some sizes); light hinting keeps them.
    const Metrics m = metricsOf(font_, character);
    if (m.valid && m.maxX > m.minX)
        drawWith(lightFont_, raised, character, coverage, width, height);
}

// Whether any ink was drawn.
bool GlyphFont::drawWith(TTF_Font* font, int raised, char32_t character, std::uint8_t* coverage,
                         int width, int height) {
    const Metrics m = metricsOf(font, character);
    SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, character, {255, 255, 255, 255});
    if (surface == nullptr) return false;
    SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    bool inked = false;
    if (argb != nullptr && SDL_LockSurface(argb) == 0) {
        const auto alphaAt = [&](int x, int y) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel,
                        static_cast<const std::uint8_t*>(argb->pixels) +
                            static_cast<std::ptrdiff_t>(y) * argb->pitch + 4 * x,
                        sizeof pixel);
            return static_cast<std::uint8_t>(pixel >> 24);
        };
        // The surface grows to the left for glyphs that start before the pen and upwards
        // for glyphs that rise above the ascent; row 0 of the mask is the font's top line.
        const int originX = std::max(0, -m.minX);
        int originY = std::max(0, m.maxY - TTF_FontAscent(font)) + raised;
        const int columns = std::min(width, argb->w - originX);
        // A glyph that would fall wholly outside the cell (an underscore below the font
        // height) is moved to its edge instead of vanishing.
        int inkTop = argb->h;
        int inkBottom = -1;
        for (int y = 0; y < argb->h; ++y) {
            for (int x = originX; x < originX + columns; ++x) {
                if (alphaAt(x, y) != 0) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = y;
                    break;
                }
            }
        }
        if (inkBottom >= 0 && inkTop - originY >= height) originY = inkBottom - (height - 1);
        if (inkBottom >= 0 && inkBottom - originY < 0) originY = inkTop;
        for (int y = 0; y < height; ++y) {
            const int sourceY = y + originY;
            if (sourceY < 0 || sourceY >= argb->h) continue;
            for (int x = 0; x < columns; ++x) {
                const std::uint8_t alpha = alphaAt(x + originX, sourceY);
                coverage[y * width + x] = alpha;
                inked = inked || alpha != 0;
            }
        }
        SDL_UnlockSurface(argb);
    }
    if (argb != nullptr && argb != surface) SDL_FreeSurface(argb);
    SDL_FreeSurface(surface);
    return inked;
}

}  // namespace pekemaru::platform

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/drawing/glyph_source.h"
#include "platform/platform.h"

namespace pekemaru::platform {

// A pixel of the composed image: 32-bit XRGB8888, that is the value 0x00RRGGBB in the
// machine's own byte order (SDL_PIXELFORMAT_XRGB8888, also called SDL_PIXELFORMAT_RGB888).
using Pixel = std::uint32_t;

constexpr Pixel toPixel(Rgb c) {
    return (Pixel{c.r} << 16) | (Pixel{c.g} << 8) | Pixel{c.b};
}
constexpr Rgb toRgb(Pixel p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p)};
}

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

// The composed display of an 80 x 24 grid of cells, free of any platform: the graphics
// plane and the displayed image (the plane with the glyphs of the text drawn over it),
// both 80 * cell width by 24 * cell height pixels. The window backend uploads the
// displayed image (its damaged rectangles), the headless backend shows it to tests.
//
// Each image is one block of width() * height() pixels, row after row, pitch() bytes
// apart (pitch() == width() * 4), with no padding.
//
// The displayed image is kept as a ring of rows of cells: a scroll moves its origin and
// redraws one row, whatever the size of the image; reading the image as one block puts
// the rows back in order first (once per read, not per scroll).
class Framebuffer {
  public:
    static constexpr int columns = 80;
    static constexpr int rows = 24;

    // Both images start black. `glyphs` must outlive the framebuffer.
    explicit Framebuffer(GlyphSource& glyphs);

    CellSize cellSize() const { return cell_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return width_ * 4; }

    // The operations of Platform with the same names. Cells outside the grid are ignored;
    // a point outside the images paints nothing and returns true.
    void drawRun(int row, int column, std::span<const DisplayCell> cells, Rgb reverseGlyph);
    void clear(Rgb color);
    void scrollUp();
    bool paint(int x, int y, Rgb color);

    // The images as blocks of pixels (a clear still owed to them is carried out first).
    const Pixel* displayPixels() const;
    const Pixel* planePixels() const;
    Rgb displayPixel(int x, int y) const {
        const OwedFill& owed = displayFill_[static_cast<std::size_t>(y / cell_.height)];
        return toRgb(owed.covers(x) ? *owed.color : display_[displayIndex(x, y)]);
    }
    Rgb planePixel(int x, int y) const {
        const OwedFill& owed = planeFill_[static_cast<std::size_t>(y / cell_.height)];
        return toRgb(owed.covers(x) ? *owed.color : plane_[index(x, y)]);
    }

    // The rectangles of the displayed image changed since the last clearDamage(), in the
    // order of the changes; they may overlap. Many small changes collapse into one
    // rectangle of the whole image.
    const std::vector<PixelRect>& damage() const { return damage_; }
    void clearDamage() { damage_.clear(); }

  private:
    // A clear fills a band of cell rows only once something draws into it or reads it,
    // and only the columns of pixels drawn into: one colour owed to each row of cells (in
    // the order shown), or none, except in the pixel columns [doneFrom, doneTo) already
    // carried out.
    struct OwedFill {
        std::optional<Pixel> color;
        int doneFrom = 0;
        int doneTo = 0;
        bool covers(int x) const { return color && (x < doneFrom || x >= doneTo); }
        bool whole() const { return color && doneFrom == doneTo; }
    };
    using OwedFills = std::array<OwedFill, rows>;

    // Carries out the fills owed to the pixel columns of `area` in the rows of cells that
    // it touches; row of cells r of the image is stored as band (r + origin) % rows.
    void settle(std::vector<Pixel>& image, OwedFills& owed, PixelRect area, int origin) const;
    void settleAll() const;
    // The one colour owed to every pixel, if it is so.
    static std::optional<Pixel> owedEverywhere(const OwedFills& owed) {
        for (const OwedFill& fill : owed) {
            if (!fill.whole() || fill.color != owed[0].color) return std::nullopt;
        }
        return owed[0].color;
    }
    // Puts the displayed image's rows of cells back in order in memory (origin 0).
    void unrollDisplay() const;
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    // Where pixel (x, y) of the displayed image is stored in the ring.
    std::size_t displayIndex(int x, int y) const {
        const int band = (y / cell_.height + displayOrigin_) % rows;
        return index(x, band * cell_.height + y % cell_.height);
    }
    void addDamage(PixelRect rect);
    void restoreFromPlane(PixelRect rect);
    void fillRect(PixelRect rect, Pixel pixel);
    void drawGlyph(const GlyphMask& glyph, int x, int y, Pixel ink);

    GlyphSource& glyphs_;
    CellSize cell_;
    int width_;
    int height_;
    // Mutable: reading an image carries out the clear owed to it, which changes no pixel
    // as seen from outside.
    mutable std::vector<Pixel> plane_;
    mutable std::vector<Pixel> display_;
    mutable OwedFills planeFill_;
    mutable OwedFills displayFill_;
    mutable int displayOrigin_ = 0;  // the band that holds the top row of cells
    std::vector<PixelRect> damage_;
};

}  // namespace pekemaru::platform

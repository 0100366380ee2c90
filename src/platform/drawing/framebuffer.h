#pragma once

#include <cstdint>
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

    const Pixel* displayPixels() const { return display_.data(); }
    const Pixel* planePixels() const { return plane_.data(); }
    Rgb displayPixel(int x, int y) const { return toRgb(display_[index(x, y)]); }
    Rgb planePixel(int x, int y) const { return toRgb(plane_[index(x, y)]); }

    // The rectangles of the displayed image changed since the last clearDamage(), in the
    // order of the changes; they may overlap. Many small changes collapse into one
    // rectangle of the whole image.
    const std::vector<PixelRect>& damage() const { return damage_; }
    void clearDamage() { damage_.clear(); }

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    void addDamage(PixelRect rect);
    void restoreFromPlane(PixelRect rect);
    void fillRect(PixelRect rect, Pixel pixel);
    void drawGlyph(const GlyphMask& glyph, int x, int y, Pixel ink);

    GlyphSource& glyphs_;
    CellSize cell_;
    int width_;
    int height_;
    std::vector<Pixel> plane_;
    std::vector<Pixel> display_;
    std::vector<PixelRect> damage_;
};

}  // namespace pekemaru::platform

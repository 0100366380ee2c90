#include "platform/drawing/framebuffer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/codepage/cp932.h"

namespace pekemaru::platform {
namespace {

// More damaged rectangles than this are sent as one of the whole image.
constexpr std::size_t damageLimit = 64;

// ink * a + background * (1 - a), two channels at a time; a of 255 gives the ink exactly.
Pixel blend(Pixel background, Pixel ink, std::uint32_t coverage) {
    const std::uint32_t a = coverage + (coverage >> 7);  // 0..256
    const std::uint32_t b = 256 - a;
    const std::uint32_t redBlue = ((ink & 0xFF00FF) * a + (background & 0xFF00FF) * b) >> 8;
    const std::uint32_t green = ((ink & 0xFF00) * a + (background & 0xFF00) * b) >> 8;
    return (redBlue & 0xFF00FF) | (green & 0xFF00);
}

}  // namespace

Framebuffer::Framebuffer(GlyphSource& glyphs)
    : glyphs_(glyphs),
      cell_(glyphs.cellSize()),
      width_(columns * cell_.width),
      height_(rows * cell_.height),
      plane_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0),
      display_(plane_.size(), 0) {}

void Framebuffer::drawRun(int row, int column, std::span<const DisplayCell> cells,
                          Rgb reverseGlyph) {
    if (row < 0 || row >= rows) return;
    if (column < 0) {
        cells = cells.subspan(std::min(cells.size(), static_cast<std::size_t>(-column)));
        column = 0;
    }
    if (column >= columns) return;
    const int count = std::min(static_cast<int>(cells.size()), columns - column);
    if (count == 0) return;

    const int y = row * cell_.height;
    const PixelRect rect{column * cell_.width, y, count * cell_.width, cell_.height};
    settle(display_, displayFill_, rect, displayOrigin_);
    restoreFromPlane(rect);
    addDamage(rect);

    const Pixel reverseInk = toPixel(reverseGlyph);
    for (int i = 0; i < count;) {
        const DisplayCell& cell = cells[static_cast<std::size_t>(i)];
        const GlyphMask* glyph = nullptr;
        if (isLeadByte(cell.byte) && i + 1 < count) {
            const std::uint8_t trail = cells[static_cast<std::size_t>(i) + 1].byte;
            // An undecodable pair whose second byte is ASCII leaves that byte its own cell.
            glyph = trail < 0x80 && decodePair(cell.byte, trail) == replacementCharacter
                        ? &glyphs_.replacement(1)
                        : &glyphs_.doubleByte(cell.byte, trail);
        } else {
            glyph = &glyphs_.singleByte(cell.byte);
        }
        const int x = (column + i) * cell_.width;
        const Pixel ink = toPixel(cell.ink);
        if (cell.reverse) {
            fillRect({x, y, glyph->width, cell_.height}, ink);
            drawGlyph(*glyph, x, y, reverseInk);
        } else {
            drawGlyph(*glyph, x, y, ink);
        }
        i += glyph->cells;
    }
}

void Framebuffer::clear(Rgb color) {
    // Most screens draw a few rows after a clear: the rest is filled when it is looked at.
    planeFill_.fill({toPixel(color)});
    displayFill_.fill({toPixel(color)});
    displayOrigin_ = 0;  // every band is owed its fill: where the rows are stored is free
    addDamage({0, 0, width_, height_});
}

void Framebuffer::settle(std::vector<Pixel>& image, OwedFills& owed, PixelRect area,
                         int origin) const {
    const int first = std::max(0, area.y / cell_.height);
    const int last = std::min(rows - 1, (area.y + area.height - 1) / cell_.height);
    const int left = std::max(0, area.x);
    const int right = std::min(width_, area.x + area.width);
    if (left >= right) return;
    for (int row = first; row <= last; ++row) {
        OwedFill& fill = owed[static_cast<std::size_t>(row)];
        if (!fill.color) continue;
        // What is carried out stays one span of columns: the gap up to it is filled too.
        const bool none = fill.doneFrom == fill.doneTo;
        const int from = none ? left : std::min(left, fill.doneFrom);
        const int to = none ? right : std::max(right, fill.doneTo);
        const int band = (row + origin) % rows;
        for (int y = band * cell_.height; y < (band + 1) * cell_.height; ++y) {
            Pixel* line = &image[index(0, y)];
            if (none) {
                std::fill(line + from, line + to, *fill.color);
                continue;
            }
            std::fill(line + from, line + fill.doneFrom, *fill.color);
            std::fill(line + fill.doneTo, line + to, *fill.color);
        }
        fill = from == 0 && to == width_ ? OwedFill{} : OwedFill{fill.color, from, to};
    }
}

void Framebuffer::settleAll() const {
    settle(plane_, planeFill_, {0, 0, width_, height_}, 0);
    settle(display_, displayFill_, {0, 0, width_, height_}, displayOrigin_);
}

void Framebuffer::unrollDisplay() const {
    if (displayOrigin_ == 0) return;
    // Row of cells r is stored in band (r + origin) % rows and goes to band r: the bands
    // move along cycles, each band copied once, with one band held aside per cycle.
    const std::size_t band = index(0, cell_.height);
    const auto at = [&](int b) { return display_.data() + static_cast<std::size_t>(b) * band; };
    std::vector<Pixel> held(band);
    const int cycles = std::gcd(rows, displayOrigin_);
    for (int start = 0; start < cycles; ++start) {
        std::copy_n(at(start), band, held.data());
        int to = start;
        for (int from = (to + displayOrigin_) % rows; from != start;
             from = (to + displayOrigin_) % rows) {
            std::copy_n(at(from), band, at(to));
            to = from;
        }
        std::copy_n(held.data(), band, at(to));
    }
    displayOrigin_ = 0;
}

const Pixel* Framebuffer::displayPixels() const {
    unrollDisplay();
    settle(display_, displayFill_, {0, 0, width_, height_}, 0);
    return display_.data();
}

const Pixel* Framebuffer::planePixels() const {
    settle(plane_, planeFill_, {0, 0, width_, height_}, 0);
    return plane_.data();
}

void Framebuffer::scrollUp() {
    // The top row of cells leaves by moving the origin; its band becomes the bottom row,
    // which shows the plane again (the plane does not scroll).
    displayOrigin_ = (displayOrigin_ + 1) % rows;
    std::rotate(displayFill_.begin(), displayFill_.begin() + 1, displayFill_.end());
    const OwedFill& planeBottom = planeFill_[rows - 1];
    if (planeBottom.whole()) {
        displayFill_[rows - 1] = {planeBottom.color};
    } else {
        displayFill_[rows - 1] = {};
        restoreFromPlane({0, (rows - 1) * cell_.height, width_, cell_.height});
    }
    addDamage({0, 0, width_, height_});
}

void Framebuffer::addDamage(PixelRect rect) {
    const PixelRect whole{0, 0, width_, height_};
    if (!damage_.empty() && damage_.back() == whole) return;
    if (rect == whole || damage_.size() >= damageLimit) {
        damage_.assign(1, whole);
        return;
    }
    damage_.push_back(rect);
}

void Framebuffer::restoreFromPlane(PixelRect rect) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        // A plane row still owed its clear is that one colour.
        // (The plane is only ever settled whole: its rows are owed a fill or none.)
        if (const OwedFill& fill = planeFill_[static_cast<std::size_t>(y / cell_.height)];
            fill.whole()) {
            std::fill_n(&display_[displayIndex(rect.x, y)], rect.width, *fill.color);
            continue;
        }
        std::memcpy(&display_[displayIndex(rect.x, y)], &plane_[index(rect.x, y)],
                    static_cast<std::size_t>(rect.width) * sizeof(Pixel));
    }
}

void Framebuffer::fillRect(PixelRect rect, Pixel pixel) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        Pixel* row = &display_[displayIndex(rect.x, y)];
        std::fill(row, row + rect.width, pixel);
    }
}

// Glyph masks are exactly their cells' size, so a glyph placed at a cell stays inside.
void Framebuffer::drawGlyph(const GlyphMask& glyph, int x, int y, Pixel ink) {
    for (int row = 0; row < glyph.height; ++row) {
        const GlyphMask::Span span = glyph.rows[static_cast<std::size_t>(row)];
        if (span.begin == span.end) continue;
        const std::uint8_t* coverage = &glyph.coverage[static_cast<std::size_t>(row * glyph.width)];
        Pixel* target = &display_[displayIndex(x, y + row)];
        for (int column = span.begin; column < span.end; ++column) {
            target[column] = blend(target[column], ink, coverage[column]);
        }
    }
}

}  // namespace pekemaru::platform

// The flood fill of Framebuffer::paint.

#include <algorithm>
#include <new>
#include <vector>

#include "platform/drawing/framebuffer.h"

namespace pekemaru::platform {
namespace {

struct Seed {
    int x;
    int y;
};

// Smallest rectangle around the pixels filled so far.
struct Bounds {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    void add(int x1, int x2, int y) {
        if (empty()) {
            left = x1;
            right = x2;
            top = y;
            bottom = y;
            return;
        }
        left = std::min(left, x1);
        right = std::max(right, x2);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// Fills the 4-connected area around (x, y) of pixels that are not `color` with `color`.
// Scanline by scanline: each seed fills its whole horizontal run, then leaves one seed
// per run of unfilled pixels in the rows above and below. Filled pixels bound the area
// like pixels of the colour, so no pixel is filled twice and the work list stays short.
Bounds floodFill(std::vector<Pixel>& image, int width, int height, int x, int y, Pixel color,
                 std::vector<Seed>& seeds) {
    Bounds bounds;
    auto at = [&](int px, int py) -> Pixel& {
        return image[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(px)];
    };
    seeds.clear();
    seeds.push_back({x, y});
    while (!seeds.empty()) {
        const Seed seed = seeds.back();
        seeds.pop_back();
        Pixel* row = &at(0, seed.y);
        if (row[seed.x] == color) continue;
        int left = seed.x;
        while (left > 0 && row[left - 1] != color)
            --left;
        int right = seed.x;
        while (right < width - 1 && row[right + 1] != color)
            ++right;
        std::fill(row + left, row + right + 1, color);
        bounds.add(left, right, seed.y);
        for (const int next : {seed.y - 1, seed.y + 1}) {
            if (next < 0 || next >= height) continue;
            const Pixel* nextRow = &at(0, next);
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool open = nextRow[px] != color;
                if (open && !inRun) seeds.push_back({px, next});
                inRun = open;
            }
        }
    }
    return bounds;
}

}  // namespace

bool Framebuffer::paint(int x, int y, Rgb color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return true;
    const Pixel pixel = toPixel(color);
    // Right after a clear both images are one colour: the fill takes all of each, or
    // nothing when it is that colour already.
    const std::optional<Pixel> plane = owedEverywhere(planeFill_);
    const std::optional<Pixel> display = owedEverywhere(displayFill_);
    if (plane && display) {
        if (*plane != pixel) planeFill_.fill({pixel});
        if (*display != pixel) {
            displayFill_.fill({pixel});
            addDamage({0, 0, width_, height_});
        }
        return true;
    }
    settleAll();
    unrollDisplay();
    try {
        std::vector<Seed> seeds;
        seeds.reserve(static_cast<std::size_t>(height_) * 2);
        floodFill(plane_, width_, height_, x, y, pixel, seeds);
        const Bounds shown = floodFill(display_, width_, height_, x, y, pixel, seeds);
        if (!shown.empty()) {
            addDamage({shown.left, shown.top, shown.right - shown.left + 1,
                       shown.bottom - shown.top + 1});
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace pekemaru::platform

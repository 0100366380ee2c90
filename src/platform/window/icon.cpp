/*
 * Paints a square ARGB image in memory by testing every pixel's centre against a ring and two
 * crossing line segments. It then lends those pixels to SDL as a surface just long enough to set
 * the window's icon.
 */
#include "platform/window/icon.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace pekemaru::platform {

namespace {

constexpr int iconSize = 32;
constexpr std::uint32_t darkGreen = 0xFF008000;
constexpr std::uint32_t red = 0xFFFF3030;
constexpr std::uint32_t blue = 0xFF3060FF;

// Distance from point (px, py) to the segment from (ax, ay) to (bx, by).
double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    // Projects the point onto the line, as a fraction of the segment; the clamp below makes points
    // beyond an end measure to that end. The two ends must differ, or this divides by zero.
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

void setWindowIcon(SDL_Window* window) {
    std::array<std::uint32_t, iconSize * iconSize> pixels{};
    for (int y = 0; y < iconSize; ++y) {
        for (int x = 0; x < iconSize; ++x) {
            const double cx = x + 0.5;
            const double cy = y + 0.5;
            // Shapes overwrite the background by distance: centre (14.5, 15.5) lies about 5.52
            // from (9, 16), within 1.6 of radius 6, so it turns red.
            std::uint32_t pixel = darkGreen;
            // The circle on the left half, the cross on the right.
            if (std::fabs(std::hypot(cx - 9.0, cy - 16.0) - 6.0) < 1.6) pixel = red;
            if (distanceToSegment(cx, cy, 19.0, 10.0, 29.0, 22.0) < 1.6 ||
                distanceToSegment(cx, cy, 29.0, 10.0, 19.0, 22.0) < 1.6) {
                pixel = blue;
            }
            pixels[static_cast<std::size_t>(y * iconSize + x)] = pixel;
        }
    }
    // The surface borrows `pixels` instead of copying them, so the array must outlive it.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), iconSize, iconSize, 32,
                                                           iconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace pekemaru::platform

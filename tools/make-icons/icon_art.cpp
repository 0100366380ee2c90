// The icon's shapes, measured in a 256-unit square and drawn at any size: each shape is a
// signed distance (negative inside), turned into coverage over about one pixel so the
// edges are smooth at every size without supersampling.
#include "icon_art.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pekemaru::icon {

namespace {

struct Color {
    double r, g, b, a;
};

// Source-over blending of non-premultiplied colours.
Color over(Color top, Color under) {
    const double a = top.a + under.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    const auto mix = [&](double t, double u) {
        return (t * top.a + u * under.a * (1 - top.a)) / a;
    };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Color withAlpha(Color c, double coverage) {
    return {c.r, c.g, c.b, c.a * coverage};
}

// Coverage of a pixel by a shape whose distance at the pixel's centre is `d` units, with
// `unitsPerPixel` units across a pixel.
double coverage(double d, double unitsPerPixel) {
    return std::clamp(0.5 - d / unitsPerPixel, 0.0, 1.0);
}

double roundedSquare(double x, double y, double half, double radius) {
    const double qx = std::fabs(x - 128) - (half - radius);
    const double qy = std::fabs(y - 128) - (half - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double segment(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// The ring (○) on the upper left and the cross (×) on the lower right, with round ends.
double ring(double x, double y) {
    return std::fabs(std::hypot(x - 86, y - 90) - 45) - 17;
}
double cross(double x, double y) {
    return std::min(segment(x, y, 144, 142, 204, 202), segment(x, y, 204, 142, 144, 202)) - 17;
}

constexpr Color tileTop{0.10, 0.62, 0.26, 1};
constexpr Color tileBottom{0.00, 0.42, 0.14, 1};
constexpr Color rim{0.02, 0.26, 0.08, 1};
constexpr Color shadow{0, 0.12, 0.03, 0.45};
constexpr Color red{0.92, 0.16, 0.16, 1};
constexpr Color blue{0.13, 0.36, 0.92, 1};
constexpr Color outline{1, 1, 1, 1};

Color pixel(double x, double y, double unitsPerPixel) {
    const double tileDistance = roundedSquare(x, y, 118, 40);
    const double t = std::clamp((y - 10) / 236, 0.0, 1.0);
    const Color tile{tileTop.r + (tileBottom.r - tileTop.r) * t,
                     tileTop.g + (tileBottom.g - tileTop.g) * t,
                     tileTop.b + (tileBottom.b - tileTop.b) * t, 1};
    Color c = withAlpha(rim, coverage(tileDistance, unitsPerPixel));
    c = over(withAlpha(tile, coverage(tileDistance + 6, unitsPerPixel)), c);
    // A soft shadow below the marks, then the marks with a thin light edge that keeps
    // them apart from the green at small sizes.
    const double soft = std::max(unitsPerPixel, 6.0);
    const double marks = std::min(ring(x - 4, y - 7), cross(x - 4, y - 7));
    c = over(withAlpha(shadow, coverage(marks, soft)), c);
    for (const auto& [distance, color] : {std::pair{ring(x, y), red}, {cross(x, y), blue}}) {
        c = over(withAlpha(outline, 0.9 * coverage(distance - 5, unitsPerPixel)), c);
        c = over(withAlpha(color, coverage(distance, unitsPerPixel)), c);
    }
    return c;
}

unsigned char byte(double v) {
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

}  // namespace

std::vector<unsigned char> render(int size) {
    std::vector<unsigned char> rgba;
    rgba.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    const double unitsPerPixel = 256.0 / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            const Color c =
                pixel((px + 0.5) * unitsPerPixel, (py + 0.5) * unitsPerPixel, unitsPerPixel);
            rgba.insert(rgba.end(), {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
        }
    }
    return rgba;
}

}  // namespace pekemaru::icon

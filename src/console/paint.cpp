#include <cmath>
#include <limits>

#include "base/run_error.h"
#include "console/console.h"

namespace pekemaru {

namespace {

// A graphics coordinate as a whole pixel, rounded to nearest; 6 when it has none.
int toPixel(double coordinate) {
    if (!std::isfinite(coordinate)) raise(errc::overflow);
    const double rounded = std::round(coordinate);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) {
        raise(errc::overflow);
    }
    return static_cast<int>(rounded);
}

}  // namespace

void Console::paint(double x, double y, std::optional<int> color, bool relative) {
    requireOpen();
    const int number = color.value_or(colors_.graphics);
    requireRange(number, 0, 15);
    if (relative) {
        x += lastPointX_;
        y += lastPointY_;
    }
    const int pixelX = toPixel(x);
    const int pixelY = toPixel(y);
    // A point off the plane has no area around it: nothing is filled, and it still
    // becomes the last point, as for any other graphics reference.
    const bool onPlane = pixelX >= 0 && pixelX < gridColumns * cell_.width && pixelY >= 0 &&
                         pixelY < gridRows * cell_.height;
    if (onPlane) {
        if (!platform_.paint(pixelX, pixelY, PlaneColorTable[static_cast<std::size_t>(number)])) {
            raise(errc::outOfMemory);
        }
        platform_.present();
    }
    lastPointX_ = x;
    lastPointY_ = y;
}

}  // namespace pekemaru

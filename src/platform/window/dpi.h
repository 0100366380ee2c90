#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>

namespace pekemaru::platform {

// The display's resolution in dots per inch: the desktop's Xft.dpi setting where there is
// one, else what the display reports of its physical size, else 96.
double displayDpi(SDL_Window* window);

// The value of Xft.dpi in a resource manager string ("Xft.dpi:\t144\n..."); nullopt
// when it is missing or not a positive number.
std::optional<double> xftDpi(std::string_view resources);

// The font's pixel size for a resolution: 16 at 96 dpi, in proportion, always even.
int fontPixelSizeFor(double dpi);

}  // namespace pekemaru::platform

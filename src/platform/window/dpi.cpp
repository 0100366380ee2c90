/*
 * Finds the resolution of the screen a window is on and turns a resolution into a font size.
 * displayDpi tries its sources in turn: x11ResourceDpi fetches the X resource string and xftDpi
 * parses it, with nullopt passing control on to the next source. No state is kept between calls,
 * so each call looks again.
 */
#include "platform/window/dpi.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace pekemaru::platform {

namespace {

constexpr double defaultDpi = 96.0;

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

#if defined(SDL_VIDEO_DRIVER_X11)
std::optional<double> x11ResourceDpi(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL needs the caller's version filled in before SDL_GetWindowWMInfo, which fails without it.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    // Xlib is loaded the way SDL loads it, so that nothing more is linked.
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr) return std::nullopt;
    using ResourceString = char* (*)(Display*);
    const auto resourceString =
        reinterpret_cast<ResourceString>(SDL_LoadFunction(xlib, "XResourceManagerString"));
    std::optional<double> dpi;
    if (resourceString != nullptr) {
        if (const char* resources = resourceString(info.info.x11.display)) dpi = xftDpi(resources);
    }
    // By now dpi holds a plain number, so nothing returned points into the library or its string.
    SDL_UnloadObject(xlib);
    return dpi;
}
#else
std::optional<double> x11ResourceDpi(SDL_Window*) {
    return std::nullopt;
}
#endif

}  // namespace

std::optional<double> xftDpi(std::string_view resources) {
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // A last line without a newline leaves nothing, which ends the loop.
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Xft.dpi") continue;
        const std::string_view value = trim(line.substr(colon + 1));
        double dpi = 0;
        const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), dpi);
        // The whole value must be a number: "144" passes, "144dpi" leaves ptr short of the end.
        // Writing !(dpi > 0) refuses NaN too.
        if (error != std::errc{} || ptr != value.data() + value.size() || !(dpi > 0))
            return std::nullopt;
        return dpi;
    }
    return std::nullopt;
}

double displayDpi(SDL_Window* window) {
    if (const std::optional<double> dpi = x11ResourceDpi(window)) return *dpi;
    float diagonal = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    // Physical sizes are often made up (a nominal 96 dpi) or absurd; trust only a sane one.
    if (display >= 0 && SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) == 0 &&
        diagonal >= 48 && diagonal <= 480) {
        return diagonal;
    }
    return defaultDpi;
}

int fontPixelSizeFor(double dpi) {
    // Rounding half the size and then doubling keeps it even: 110 dpi gives 9.17, then 9, then 18.
    const int size = static_cast<int>(std::lround(16.0 * dpi / defaultDpi / 2.0)) * 2;
    return std::clamp(size, 8, 96);
}

}  // namespace pekemaru::platform

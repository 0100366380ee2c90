/*
 * Holds a colour as three 0..255 channels, black until set, equal only when all match.
 */
#pragma once

#include <cstdint>

namespace pekemaru::platform {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

}  // namespace pekemaru::platform

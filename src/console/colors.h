#pragma once

#include <array>

#include "platform/rgb.h"

namespace pekemaru {

using platform::Rgb;

enum class ColorMode { Normal, Reverse };

// Text colour numbers 0..7; 8..15 are the same colours in reverse video.
inline constexpr std::array<Rgb, 8> TextColorTable{{
    {0, 0, 0},        // black
    {0, 0, 255},      // blue
    {255, 0, 0},      // red
    {255, 0, 255},    // magenta
    {0, 255, 0},      // green
    {0, 255, 255},    // cyan
    {255, 255, 0},    // yellow
    {255, 255, 255},  // white
}};

// Background and graphics colour numbers 0..15.
inline constexpr std::array<Rgb, 16> PlaneColorTable{{
    {0, 0, 0},        // black
    {128, 128, 128},  // gray
    {0, 0, 128},      // dark blue
    {0, 0, 255},      // blue
    {128, 0, 0},      // dark red
    {255, 0, 0},      // red
    {128, 0, 128},    // purple
    {255, 0, 255},    // magenta
    {0, 128, 0},      // dark green
    {0, 255, 0},      // green
    {0, 128, 128},    // dark cyan
    {0, 255, 255},    // cyan
    {128, 128, 0},    // olive
    {255, 255, 0},    // yellow
    {192, 192, 192},  // silver
    {255, 255, 255},  // white
}};

struct ColorState {
    int text = 7;
    int background = 0;
    int graphics = 15;
    ColorMode mode = ColorMode::Normal;
    Rgb textRgb = TextColorTable[7];
    Rgb backgroundRgb = PlaneColorTable[0];
    Rgb graphicsRgb = PlaneColorTable[15];
};

}  // namespace pekemaru

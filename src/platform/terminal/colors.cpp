#include "platform/terminal/colors.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace pekemaru::platform {

namespace {

constexpr std::array<int, 6> cubeLevels{0, 95, 135, 175, 215, 255};

int distance(Rgb a, Rgb b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

int nearestCubeLevel(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(cubeLevels[i] - value) < std::abs(cubeLevels[best] - value)) best = i;
    }
    return best;
}

Rgb paletteColor(int index) {
    if (index >= 232) {
        const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {level, level, level};
    }
    const int cube = index - 16;
    return {static_cast<std::uint8_t>(cubeLevels[cube / 36]),
            static_cast<std::uint8_t>(cubeLevels[cube / 6 % 6]),
            static_cast<std::uint8_t>(cubeLevels[cube % 6])};
}

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

void appendColor(std::string& out, Rgb color, ColorDepth depth, bool background) {
    switch (depth) {
        case ColorDepth::Direct:
            out += background ? "48;2;" : "38;2;";
            appendNumber(out, color.r);
            out += ';';
            appendNumber(out, color.g);
            out += ';';
            appendNumber(out, color.b);
            break;
        case ColorDepth::Palette256:
            out += background ? "48;5;" : "38;5;";
            appendNumber(out, nearestPalette256(color));
            break;
        case ColorDepth::Palette8:
            out += background ? '4' : '3';
            appendNumber(out, nearestPalette8(color));
            break;
        case ColorDepth::Monochrome:
            out += background ? "49" : "39";  // the terminal's default colours
            break;
    }
}

}  // namespace

ColorDepth chooseColorDepth(std::string_view colorterm, int terminfoColors, bool terminfoRgb,
                            bool noColor) {
    if (noColor) return ColorDepth::Monochrome;
    if (colorterm == "truecolor" || colorterm == "24bit" || terminfoRgb) return ColorDepth::Direct;
    if (terminfoColors >= 256) return ColorDepth::Palette256;
    return ColorDepth::Palette8;
}

int nearestPalette256(Rgb color) {
    const int cube = 16 + 36 * nearestCubeLevel(color.r) + 6 * nearestCubeLevel(color.g) +
                     nearestCubeLevel(color.b);
    const int mean = (color.r + color.g + color.b) / 3;
    const int step = mean < 8 ? 0 : (mean - 8 + 5) / 10;
    const int grey = 232 + (step > 23 ? 23 : step);
    return distance(paletteColor(grey), color) < distance(paletteColor(cube), color) ? grey : cube;
}

int nearestPalette8(Rgb color) {
    // The eight colours are the corners of the colour cube, in whatever shades the
    // terminal's theme gives them: each channel is on where the colour has it lit. (By
    // distance to typical shades grey would come out yellow.)
    const auto lit = [](std::uint8_t channel) { return channel >= 64 ? 1 : 0; };
    return lit(color.r) + 2 * lit(color.g) + 4 * lit(color.b);
}

void appendColors(std::string& out, Rgb ink, Rgb paper, ColorDepth depth) {
    out += "\x1b[";
    appendColor(out, ink, depth, false);
    out += ';';
    appendColor(out, paper, depth, true);
    out += 'm';
}

void appendForeground(std::string& out, Rgb ink, ColorDepth depth) {
    out += "\x1b[";
    appendColor(out, ink, depth, false);
    out += 'm';
}

void appendBackground(std::string& out, Rgb paper, ColorDepth depth) {
    out += "\x1b[";
    appendColor(out, paper, depth, true);
    out += 'm';
}

}  // namespace pekemaru::platform

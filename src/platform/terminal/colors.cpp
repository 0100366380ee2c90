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

// The leading number of `text` ("379" of "379", of "XTerm(379)" after the prefix); -1
// where it does not start with a digit.
int leadingNumber(std::string_view text) {
    int value = -1;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 100000000) break;
        value = (value < 0 ? 0 : value * 10) + (c - '0');
    }
    return value;
}

// What the terminal program is known to show, whatever its terminfo entry says: xterm has
// had 256 colours for decades and direct colour since patch 331, VTE direct colour since
// 0.36 (VTE_VERSION 3600), mlterm direct colour in 3.9 (measured with 3.9.0), Konsole
// and kitty direct colour in every version that sets their variables.
ColorDepth knownDepth(const EmulatorVariables& emulator) {
    if (!emulator.konsoleVersion.empty() || !emulator.kittyWindowId.empty())
        return ColorDepth::Direct;
    if (!emulator.vteVersion.empty()) {
        return leadingNumber(emulator.vteVersion) >= 3600 ? ColorDepth::Direct
                                                          : ColorDepth::Palette256;
    }
    if (!emulator.xtermVersion.empty()) {
        std::string_view version = emulator.xtermVersion;
        if (version.starts_with("XTerm(")) version.remove_prefix(6);
        return leadingNumber(version) >= 331 ? ColorDepth::Direct : ColorDepth::Palette256;
    }
    if (!emulator.mlterm.empty()) {
        const std::string_view version = emulator.mlterm;
        const int major = leadingNumber(version);
        const std::size_t dot = version.find('.');
        const int minor =
            dot == std::string_view::npos ? 0 : leadingNumber(version.substr(dot + 1));
        return major > 3 || (major == 3 && minor >= 9) ? ColorDepth::Direct
                                                       : ColorDepth::Palette256;
    }
    return ColorDepth::Palette8;
}

}  // namespace

ColorDepth chooseColorDepth(std::string_view term, std::string_view colorterm, int terminfoColors,
                            bool terminfoRgb, const EmulatorVariables& emulator, bool noColor) {
    if (noColor) return ColorDepth::Monochrome;
    if (emulator.gnuScreen) return ColorDepth::Palette256;
    if (colorterm == "truecolor" || colorterm == "24bit" || terminfoRgb) return ColorDepth::Direct;
    const ColorDepth said = terminfoColors >= 256 ? ColorDepth::Palette256 : ColorDepth::Palette8;
    const bool inMultiplexer =
        emulator.multiplexer || term.starts_with("screen") || term.starts_with("tmux");
    if (inMultiplexer) return said;
    const ColorDepth known = knownDepth(emulator);
    // The depths are ordered from the most colours to the fewest.
    return static_cast<int>(known) < static_cast<int>(said) ? known : said;
}

bool clearLeavesWideRows(std::string_view term, const EmulatorVariables& emulator) {
    const bool multiplexer =
        emulator.multiplexer || term.starts_with("screen") || term.starts_with("tmux");
    return !multiplexer && (!emulator.mlterm.empty() || term.starts_with("mlterm"));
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

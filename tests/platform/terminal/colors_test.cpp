// The colours a terminal is given for the game's RGB values.

#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/colors.h"

namespace pekemaru::platform {
namespace {

TEST(TerminalColors, DirectColourWhereTheTerminalSaysItHasIt) {
    struct Case {
        const char* colorterm;
        int colors;
        bool rgb;
        ColorDepth depth;
        bool noColor = false;
    };
    const std::vector<Case> cases{
        {"truecolor", 8, false, ColorDepth::Direct},
        {"24bit", 256, false, ColorDepth::Direct},
        {"", 8, true, ColorDepth::Direct},
        {"", 256, false, ColorDepth::Palette256},
        {"yes", 256, false, ColorDepth::Palette256},
        {"", 8, false, ColorDepth::Palette8},
        {"", -1, false, ColorDepth::Palette8},
        // NO_COLOR wins over everything the terminal offers.
        {"truecolor", 256, true, ColorDepth::Monochrome, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colorterm) + " " + std::to_string(c.colors));
        EXPECT_EQ(chooseColorDepth(c.colorterm, c.colors, c.rgb, c.noColor), c.depth);
    }
}

TEST(TerminalColors, TheGamesColoursComeOutAsTheirNearestPaletteEntries) {
    struct Case {
        Rgb rgb;
        int of256;
        int of8;
    };
    const std::vector<Case> cases{
        {{0, 0, 0}, 16, 0},        {{255, 255, 255}, 231, 7}, {{0, 128, 0}, 28, 2},
        {{128, 128, 128}, 244, 7}, {{192, 192, 192}, 250, 7}, {{0, 0, 128}, 18, 4},
        {{128, 0, 0}, 88, 1},      {{255, 0, 0}, 196, 1},     {{0, 255, 255}, 51, 6},
        {{128, 128, 0}, 100, 3},   {{255, 0, 255}, 201, 5},   {{0, 0, 255}, 21, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rgb.r) + "," + std::to_string(c.rgb.g) + "," +
                     std::to_string(c.rgb.b));
        EXPECT_EQ(nearestPalette256(c.rgb), c.of256);
        EXPECT_EQ(nearestPalette8(c.rgb), c.of8);
    }
}

TEST(TerminalColors, OneSequenceForInkAndPaper) {
    std::string out;
    appendColors(out, {255, 0, 0}, {0, 128, 0}, ColorDepth::Direct);
    appendColors(out, {255, 0, 0}, {0, 128, 0}, ColorDepth::Palette256);
    appendColors(out, {255, 0, 0}, {0, 128, 0}, ColorDepth::Palette8);
    EXPECT_EQ(out,
              "\x1b[38;2;255;0;0;48;2;0;128;0m"
              "\x1b[38;5;196;48;5;28m"
              "\x1b[31;42m");
}

}  // namespace
}  // namespace pekemaru::platform

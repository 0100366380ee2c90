// The colours a terminal is given for the game's RGB values.

#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/colors.h"

namespace pekemaru::platform {
namespace {

// The variables of a terminal program that sets `field` to `value`.
EmulatorVariables setting(std::string EmulatorVariables::*field, const char* value,
                          bool multiplexer = false) {
    // The strings and flags not named by the caller keep their defaults, so a case differs from an
    // empty environment only in the variable it is about.
    EmulatorVariables emulator;
    // The pointer to member picks which string is set, so one helper serves xtermVersion, mlterm,
    // vteVersion, konsoleVersion and kittyWindowId alike.
    emulator.*field = value;
    emulator.multiplexer = multiplexer;
    return emulator;
}

TEST(TerminalColors, DepthFromTerminfoColortermAndTheTerminalProgram) {
    // The rows below fill these members by position. Since noColor comes last and has a default,
    // only the NO_COLOR row has to give it; a new member belongs at the end, with a default of its
    // own, or every row shifts.
    struct Case {
        const char* what;
        const char* term;
        int colors;  // terminfo's number of colours
        bool rgb;    // terminfo's flag RGB
        const char* colorterm;
        EmulatorVariables emulator;
        ColorDepth depth;
        bool noColor = false;
    };
    const EmulatorVariables none;
    const auto xterm = [](const char* v) { return setting(&EmulatorVariables::xtermVersion, v); };
    const auto mlterm = [](const char* v) { return setting(&EmulatorVariables::mlterm, v); };
    const auto vte = [](const char* v) { return setting(&EmulatorVariables::vteVersion, v); };
    const EmulatorVariables xterm379 = xterm("XTerm(379)");
    const EmulatorVariables mlterm39 = mlterm("3.9.0");
    // setting() fills one string and the multiplexer flag, so the second flag of GNU screen is set
    // by hand. No version string is given: the expected depth must follow from the flags alone.
    EmulatorVariables gnuScreen;
    gnuScreen.multiplexer = true;
    gnuScreen.gnuScreen = true;
    using enum ColorDepth;
    // The version strings differ in form. XTerm puts its number in brackets, mlterm uses dots, and
    // VTE packs minor and micro version into one number, so 7006 is 0.70.6 and 3409 is 0.34.9. The
    // pairs 379 and 330, 3.9.0 and 3.8.9, 7006 and 3409 lie on either side of the step from 256
    // colours to direct colour.
    const std::vector<Case> cases{
        // What the terminal says for itself decides, as before.
        {"COLORTERM truecolor", "xterm", 8, false, "truecolor", none, Direct},
        {"COLORTERM 24bit", "xterm-256color", 256, false, "24bit", none, Direct},
        {"terminfo RGB", "xterm-direct", 8, true, "", none, Direct},
        {"terminfo 256", "xterm-256color", 256, false, "", none, Palette256},
        {"another COLORTERM", "xterm-256color", 256, false, "yes", none, Palette256},
        {"terminfo 8", "xterm", 8, false, "", none, Palette8},
        {"no entry", "", -1, false, "", none, Palette8},
        // The terminal program raises what an 8-colour entry says.
        {"uxterm", "xterm", 8, false, "", xterm379, Direct},
        {"xterm before direct colour", "xterm", 8, false, "", xterm("XTerm(330)"), Palette256},
        {"xterm with an odd version", "xterm", 8, false, "", xterm("XTerm"), Palette256},
        {"mlterm", "mlterm", 8, false, "", mlterm39, Direct},
        {"mlterm 3.8", "mlterm", 8, false, "", mlterm("3.8.9"), Palette256},
        {"mlterm 4", "mlterm", 8, false, "", mlterm("4.0"), Direct},
        {"VTE 0.70", "xterm-256color", 256, false, "", vte("7006"), Direct},
        {"VTE 0.34", "xterm", 8, false, "", vte("3409"), Palette256},
        {"Konsole", "xterm-256color", 256, false, "",
         setting(&EmulatorVariables::konsoleVersion, "220401"), Direct},
        {"kitty", "xterm-kitty", 256, false, "", setting(&EmulatorVariables::kittyWindowId, "1"),
         Direct},
        // ... and never lowers what the entry or COLORTERM say.
        {"old xterm, RGB entry", "xterm-direct", 8, true, "", xterm("XTerm(200)"), Direct},
        {"old VTE, COLORTERM", "xterm", 8, false, "truecolor", vte("2900"), Direct},
        // Inside tmux or screen the variables describe the terminal outside it.
        {"tmux by TERM", "screen", 8, false, "", xterm379, Palette8},
        {"tmux-256color", "tmux-256color", 256, false, "", mlterm39, Palette256},
        {"screen by STY", "xterm", 8, false, "",
         setting(&EmulatorVariables::xtermVersion, "XTerm(379)", true), Palette8},
        {"COLORTERM in tmux", "screen", 8, false, "truecolor", xterm379, Direct},
        // GNU screen shows its 256-colour palette whatever its entry says, and no direct
        // colour, whatever COLORTERM says (screen 4.9 drops such colours altogether).
        {"GNU screen", "screen", 8, false, "", gnuScreen, Palette256},
        {"GNU screen, COLORTERM outside", "screen", 8, false, "truecolor", gnuScreen, Palette256},
        {"GNU screen, 256-colour entry", "screen-256color", 256, false, "", gnuScreen, Palette256},
        // NO_COLOR wins over everything the terminal offers.
        {"NO_COLOR", "xterm-256color", 256, true, "truecolor", xterm379, Monochrome, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments are not in the order of Case: colorterm comes second here, before the
        // terminfo values. EXPECT rather than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ(chooseColorDepth(c.term, c.colorterm, c.colors, c.rgb, c.emulator, c.noColor),
                  c.depth);
    }
}

// The whole-screen clear's rule for mlterm: where mlterm draws, not where a multiplexer
// inside it does.
TEST(TerminalColors, OnlyMltermClearsRowsWithWideCharactersAgain) {
    struct Case {
        const char* term;
        EmulatorVariables emulator;
        bool rows;
    };
    const EmulatorVariables none;
    const EmulatorVariables mlterm = setting(&EmulatorVariables::mlterm, "3.9.0");
    // The same variable as in mlterm above, but with the multiplexer flag. With TERM "xterm" in
    // both rows, that flag alone turns the expected answer from true to false.
    const EmulatorVariables inTmux = setting(&EmulatorVariables::mlterm, "3.9.0", true);
    const Case cases[] = {
        {"xterm-256color", none, false},  {"mlterm", none, true},
        {"mlterm-256color", none, true},  {"xterm", mlterm, true},
        {"tmux-256color", mlterm, false}, {"xterm", inTmux, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(clearLeavesWideRows(c.term, c.emulator), c.rows);
    }
}

TEST(TerminalColors, TheGamesColoursComeOutAsTheirNearestPaletteEntries) {
    struct Case {
        Rgb rgb;
        int of256;
        int of8;
    };
    // Entries from 16 on form a cube, 16 + 36r + 6g + b, with channel levels 0, 95, 135, 175, 215
    // and 255, followed by greys from 232. {0, 128, 0} is nearest to level 135, index 2, so 16 + 6
    // * 2 = 28. {128, 128, 128} is exactly grey 244, as 8 + 10 * 12 = 128. In the 8-colour column
    // red counts 1, green 2 and blue 4, so {128, 128, 0} gives 3.
    const std::vector<Case> cases{
        {{0, 0, 0}, 16, 0},        {{255, 255, 255}, 231, 7}, {{0, 128, 0}, 28, 2},
        {{128, 128, 128}, 244, 7}, {{192, 192, 192}, 250, 7}, {{0, 0, 128}, 18, 4},
        {{128, 0, 0}, 88, 1},      {{255, 0, 0}, 196, 1},     {{0, 255, 255}, 51, 6},
        {{128, 128, 0}, 100, 3},   {{255, 0, 255}, 201, 5},   {{0, 0, 255}, 21, 4},
    };
    for (const Case& c : cases) {
        // An Rgb has no label of its own, so the trace spells out its channels to tell which row
        // failed.
        SCOPED_TRACE(std::to_string(c.rgb.r) + "," + std::to_string(c.rgb.g) + "," +
                     std::to_string(c.rgb.b));
        EXPECT_EQ(nearestPalette256(c.rgb), c.of256);
        EXPECT_EQ(nearestPalette8(c.rgb), c.of8);
    }
}

TEST(TerminalColors, OneSequenceForInkAndPaper) {
    // One string collects all three calls, so the comparison also shows that appendColors adds to
    // what is there instead of replacing it.
    std::string out;
    appendColors(out, {255, 0, 0}, {0, 128, 0}, ColorDepth::Direct);
    appendColors(out, {255, 0, 0}, {0, 128, 0}, ColorDepth::Palette256);
    // Palette numbers are added to 30 for ink and 40 for paper: red is 1 and gives 31, green is 2
    // and gives 42. The 256-colour call before it uses 196 and 28, the entries the palette test
    // expects for the same two colours.
    appendColors(out, {255, 0, 0}, {0, 128, 0}, ColorDepth::Palette8);
    EXPECT_EQ(out,
              "\x1b[38;2;255;0;0;48;2;0;128;0m"
              "\x1b[38;5;196;48;5;28m"
              "\x1b[31;42m");
}

}  // namespace
}  // namespace pekemaru::platform

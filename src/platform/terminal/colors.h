#pragma once

#include <string>
#include <string_view>

#include "platform/rgb.h"

namespace pekemaru::platform {

// How many colours the terminal can show: any RGB value, its 256-colour palette, the
// eight basic colours, or none of ours (its own default colours, with reverse video).
enum class ColorDepth { Direct, Palette256, Palette8, Monochrome };

// The variables a terminal program sets for the programs it runs (empty where unset):
// they tell which program draws, where TERM names only a family (TERM=xterm in uxterm,
// TERM=mlterm, whose entries say 8 colours).
struct EmulatorVariables {
    std::string xtermVersion;    // XTERM_VERSION, "XTerm(379)"
    std::string vteVersion;      // VTE_VERSION, "7006" for VTE 0.70.6
    std::string mlterm;          // MLTERM, "3.9.0"
    std::string konsoleVersion;  // KONSOLE_VERSION
    std::string kittyWindowId;   // KITTY_WINDOW_ID
    bool multiplexer = false;    // TMUX or STY set: they describe the terminal outside it
    bool gnuScreen = false;      // STY set and TMUX not: GNU screen draws
};

// Monochrome when the user asks for no colour (NO_COLOR set and not empty); else direct
// colour when the terminal says it has it (COLORTERM=truecolor or 24bit, or the
// terminfo flag RGB), else 256 or 8 colours after the terminfo number of colours, raised
// to what the terminal program named by `emulator` is known to show. Inside tmux or
// screen (TERM or `multiplexer`), the program outside is not the one that draws; GNU
// screen 4 takes the 256-colour palette whatever its entry says (and maps it to what the
// terminal outside shows) but no direct colour, whatever COLORTERM says outside.
ColorDepth chooseColorDepth(std::string_view term, std::string_view colorterm, int terminfoColors,
                            bool terminfoRgb, const EmulatorVariables& emulator,
                            bool noColor = false);

// Whether ED (erase in display) leaves parts of rows with double-width characters
// standing: mlterm (3.9), named by MLTERM or TERM, when it draws (not a multiplexer).
bool clearLeavesWideRows(std::string_view term, const EmulatorVariables& emulator);

// The nearest entry of the xterm 256-colour palette's colour cube and grey ramp (16..255;
// the first sixteen entries are left out because every terminal theme changes them).
int nearestPalette256(Rgb color);

// The nearest of the eight basic colours, in their ANSI order (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white): dark and bright shades of a colour both
// give the basic colour, grey and silver give white.
int nearestPalette8(Rgb color);

// Appends one SGR sequence selecting `ink` as foreground and `paper` as background (the
// depths with colours only).
void appendColors(std::string& out, Rgb ink, Rgb paper, ColorDepth depth);
// Appends one SGR sequence selecting `ink` as foreground only.
void appendForeground(std::string& out, Rgb ink, ColorDepth depth);
// Appends one SGR sequence selecting `paper` as background only.
void appendBackground(std::string& out, Rgb paper, ColorDepth depth);

}  // namespace pekemaru::platform

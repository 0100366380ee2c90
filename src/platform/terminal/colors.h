#pragma once

#include <string>
#include <string_view>

#include "platform/rgb.h"

namespace pekemaru::platform {

// How many colours the terminal can show: any RGB value, its 256-colour palette, the
// eight basic colours, or none of ours (its own default colours, with reverse video).
enum class ColorDepth { Direct, Palette256, Palette8, Monochrome };

// Monochrome when the user asks for no colour (NO_COLOR set and not empty); else direct
// colour when the terminal says it has it (COLORTERM=truecolor or 24bit, or the terminfo
// flag RGB), else 256 or 8 colours after the terminfo number of colours.
ColorDepth chooseColorDepth(std::string_view colorterm, int terminfoColors, bool terminfoRgb,
                            bool noColor = false);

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

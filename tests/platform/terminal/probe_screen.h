#pragma once

#include <string_view>
#include <vector>

#include "platform/rgb.h"

namespace pekemaru::testing {

// The screen the probe program draws and the tmux test reads back: double-byte text of
// both widths, half-width katakana, colours and reverse cells on the game's dark green.
struct ProbeText {
    int row;
    int column;
    std::u8string_view text;
    platform::Rgb ink;
    bool reverse = false;
};

inline constexpr platform::Rgb probeBackground{0, 128, 0};
inline constexpr platform::Rgb probeWhite{255, 255, 255};
inline constexpr platform::Rgb probeRed{255, 0, 0};
inline constexpr platform::Rgb probeCyan{0, 255, 255};
inline constexpr platform::Rgb probeYellow{255, 255, 0};

inline const std::vector<ProbeText> probeTexts{
    {5, 15, u8"問題 1 ", probeWhite},     {7, 20, u8"空気中を伝わる音の速さは？", probeWhite},
    {12, 12, u8"○正解", probeRed},        {13, 12, u8"×ダメ", probeCyan},
    {14, 3, u8"ｶﾀｶﾅ ﾊﾝｶｸ", probeYellow},  {15, 3, u8" REVERSE ", probeWhite, true},
    {23, 68, u8"①→ぺけまる", probeWhite},
};

}  // namespace pekemaru::testing

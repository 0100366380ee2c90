/*
 * Models the text screen as a grid of one-byte cells, each keeping the colour and mode it was
 * written with.
 */
#pragma once

#include <array>
#include <cstdint>

#include "console/colors.h"

namespace pekemaru {

inline constexpr int gridColumns = 80;
inline constexpr int gridRows = 24;

struct TextCursor {
    std::int16_t column = 0;
    std::int16_t row = 0;
};

struct TextCell {
    // A double-byte character fills two neighbouring cells of one row, lead byte first.
    std::uint8_t byte = ' ';
    std::uint8_t color = 7;
    ColorMode mode = ColorMode::Normal;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

using TextRow = std::array<TextCell, gridColumns>;
using TextPlane = std::array<TextRow, gridRows>;

}  // namespace pekemaru

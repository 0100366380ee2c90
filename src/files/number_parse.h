#pragma once

#include <string_view>

#include "files/number_kind.h"

namespace pekemaru {

// A number read from a text, with the kind its form gives it.
struct ParsedNumber {
    double value = 0;
    NumberKind kind = NumberKind::Int16;
};

// The number at the start of `text`: leading spaces skipped, then a decimal form
// (sign, digits with one point, an exponent with E or D, one kind suffix of % & ! #),
// or &H hexadecimal or &O octal digits. Whatever follows the longest such prefix is
// ignored, and a text that starts with none of them gives 0. Raises 6 for a power of ten
// beyond +-511 and for a value beyond the range of its kind.
ParsedNumber parseNumber(std::string_view text);

}  // namespace pekemaru

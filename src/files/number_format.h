#pragma once

#include <string>

#include "files/number_kind.h"

namespace pekemaru {

// The print form of a number (a sign position, then the digits), without the trailing
// space that print items add.
std::string formatNumber(double value, NumberKind kind);

}  // namespace pekemaru

#pragma once

#include <cstdint>

#include "files/number_kind.h"

namespace pekemaru {

// Numbers are held as doubles between operations; the game's variables and table
// elements are Single, so every stored result goes through storeSingle.

// The value as a Single variable holds it: nearest Single with an exact half going away
// from zero; a magnitude below the smallest normal Single gives +0; a magnitude beyond
// the Single range raises 6.
float storeSingle(double value);

// The nearest Single, halves away from zero, keeping the sign and tiny magnitudes, with
// no error: how an argument that only needs a Single's bits is converted. Beyond the
// Single range it gives an infinity of the value's sign.
float roundToSingle(double value);

// A real used as an integer: to nearest, halves away from zero. Raises 6 when the result
// is outside the range of `kind` (Int16 or Int32; any other kind counts as Int32).
std::int32_t toInteger(double value, NumberKind kind);

// The integer part: rounded toward minus infinity, still a real (2.7 gives 2, -2.5 gives -3).
double integerPart(double value);

// Integer division: both operands through toInteger (Int32), the quotient truncated toward
// zero. A zero divisor raises 11; a quotient beyond Int32 raises 6.
std::int32_t integerDivide(double dividend, double divisor);

// The four arithmetic operations with their errors: an invalid operation (0 / 0) raises 5,
// a non-zero value divided by zero raises 11, a result beyond the range raises 6. So no
// infinity or not-a-number ever leaves them.
double checkedAdd(double left, double right);
double checkedSubtract(double left, double right);
double checkedMultiply(double left, double right);
double checkedDivide(double dividend, double divisor);

}  // namespace pekemaru

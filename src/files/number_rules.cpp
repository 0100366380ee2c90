/*
 * Narrows doubles to Single or integer values and does arithmetic whose bad results end in raise.
 * storeSingle builds on roundToSingle and integerDivide on toInteger, while the four checked
 * operations share checkedResult. No state is kept, so calls need no order.
 */
#include "files/number_rules.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/run_error.h"

namespace pekemaru {

float roundToSingle(double value) {
    float nearest = static_cast<float>(value);  // to nearest, exact halves to even
    if (!std::isfinite(nearest) || static_cast<double>(nearest) == value) return nearest;
    // An exact half between two Singles goes away from zero instead of to the even one.
    double below = value - static_cast<double>(nearest);
    // The neighbour on the other side of value. 16777217 lies midway between 16777216 and
    // 16777218: the cast picks 16777216, both distances are 1, and the larger magnitude 16777218
    // wins.
    float other = std::nextafter(nearest, below > 0 ? std::numeric_limits<float>::infinity()
                                                    : -std::numeric_limits<float>::infinity());
    if (static_cast<double>(other) - value == below &&
        std::fabs(static_cast<double>(other)) > std::fabs(static_cast<double>(nearest))) {
        return other;
    }
    return nearest;
}

float storeSingle(double value) {
    if (std::isnan(value)) raise(errc::illegalArgument);
    // Tested before rounding, so a value just under FLT_MIN gives 0 even where rounding would
    // reach FLT_MIN.
    if (std::fabs(value) < static_cast<double>(FLT_MIN)) return 0.0f;
    float stored = roundToSingle(value);
    if (std::isinf(stored)) raise(errc::overflow);
    return stored;
}

std::int32_t toInteger(double value, NumberKind kind) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) raise(errc::overflow);
    double rounded = std::round(value);  // halves away from zero; below 0.5 gives 0
    double low = kind == NumberKind::Int16 ? -32768.0 : -2147483648.0;
    double high = kind == NumberKind::Int16 ? 32767.0 : 2147483647.0;
    // The rounded value is what counts: for Int16, 32767.4 passes as 32767 but 32767.5 becomes
    // 32768 and raises.
    if (rounded < low || rounded > high) raise(errc::overflow);
    return static_cast<std::int32_t>(rounded);
}

double integerPart(double value) {
    return std::floor(value);
}

std::int32_t integerDivide(double dividend, double divisor) {
    std::int64_t left = toInteger(dividend, NumberKind::Int32);
    std::int64_t right = toInteger(divisor, NumberKind::Int32);
    if (right == 0) raise(errc::divisionByZero);
    std::int64_t quotient = left / right;  // truncates toward zero
    // Only -2147483648 / -1 gets here; the 64-bit operands hold its quotient 2147483648.
    if (quotient > std::numeric_limits<std::int32_t>::max()) raise(errc::overflow);
    return static_cast<std::int32_t>(quotient);
}

namespace {

double checkedResult(double result) {
    if (std::isnan(result)) raise(errc::illegalArgument);
    if (std::isinf(result)) raise(errc::overflow);
    return result;
}

}  // namespace

double checkedAdd(double left, double right) {
    return checkedResult(left + right);
}
double checkedSubtract(double left, double right) {
    return checkedResult(left - right);
}
double checkedMultiply(double left, double right) {
    return checkedResult(left * right);
}

double checkedDivide(double dividend, double divisor) {
    // Tested before dividing, since 5 / 0 would give an infinity and be reported as overflow.
    if (divisor == 0) raise(dividend == 0 ? errc::illegalArgument : errc::divisionByZero);
    return checkedResult(dividend / divisor);
}

}  // namespace pekemaru

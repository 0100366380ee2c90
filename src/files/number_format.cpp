#include "files/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/run_error.h"

namespace pekemaru {

namespace {

// The significant digits of a magnitude, rounded to the print precision, and its decimal
// exponent: the value is d1.d2...dn times ten to the exponent.
struct Digits {
    char digits[20];
    int count;
    int exponent;
};

// Writes `magnitude` in scientific form with `precision` + 1 significant digits, rounded to
// nearest (an exact half to even) from the exact binary value. Returns the exponent.
int scientificDigits(double magnitude, int precision, char* out) {
    char text[40];
    auto written = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                 precision);
    const char* p = text;
    int n = 0;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p != '.') out[n++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);
    return exponent;
}

// Whether `magnitude` is exactly digits[0..count) times ten to (exponent - count + 1).
bool isExactly(double magnitude, const char* digits, int count, int exponent) {
    std::uint64_t whole = 0;
    for (int i = 0; i < count; ++i)
        whole = whole * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    int power = exponent - (count - 1);
    if (power >= 0) {
        // Only an integer below 2^64 can have so few digits and be the magnitude exactly.
        if (magnitude >= 18446744073709551616.0 || magnitude != std::floor(magnitude)) return false;
        std::uint64_t target = whole;
        for (int i = 0; i < power; ++i) {
            if (target > UINT64_MAX / 10) return false;
            target *= 10;
        }
        return static_cast<std::uint64_t>(magnitude) == target;
    }
    // magnitude == whole / 10^k  <=>  magnitude * 2^k == whole / 5^k, both whole numbers.
    int k = -power;
    std::uint64_t fives = 1;
    for (int i = 0; i < k; ++i) {
        if (fives > UINT64_MAX / 5) return false;
        fives *= 5;
    }
    if (whole % fives != 0) return false;
    double scaled = std::ldexp(magnitude, k);
    return scaled == std::floor(scaled) && scaled < 18446744073709551616.0 &&
           static_cast<std::uint64_t>(scaled) == whole / fives;
}

// Adds one unit in the last of `count` digits; a carry out of the first digit leaves the
// single digit 1 and raises the exponent.
void roundUp(Digits& d, int count) {
    int i = count - 1;
    while (i >= 0 && d.digits[i] == '9')
        d.digits[i--] = '0';
    if (i >= 0) {
        d.digits[i] += 1;
    } else {
        d.digits[0] = '1';
        d.exponent += 1;
    }
}

// The first `precision` significant digits of the exact decimal expansion, rounded up when
// the next digit is 5 or more, with trailing zeros dropped.
Digits roundedDigits(double magnitude, int precision) {
    Digits result{};
    // One digit more than printed, rounded to nearest: only a final 5 leaves the direction
    // open, because the exact remainder may then lie on either side of the half.
    char longer[20];
    int exponent = scientificDigits(magnitude, precision, longer);
    bool exactHalf =
        longer[precision] == '5' && isExactly(magnitude, longer, precision + 1, exponent);
    if (longer[precision] != '5' || exactHalf) {
        for (int i = 0; i < precision; ++i)
            result.digits[i] = longer[i];
        result.exponent = exponent;
        if (longer[precision] >= '5') roundUp(result, precision);
    } else {
        // Not an exact half, so rounding to nearest from the exact value is the answer.
        result.exponent = scientificDigits(magnitude, precision - 1, result.digits);
    }
    result.count = precision;
    while (result.count > 1 && result.digits[result.count - 1] == '0')
        --result.count;
    return result;
}

void appendExponent(std::string& text, int exponent, int precision) {
    text += precision == 6 ? 'E' : 'D';
    text += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    int width = (precision == 6 && magnitude < 100) ? 2 : 3;
    char digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    text.append(digits, static_cast<std::size_t>(width));
}

}  // namespace

std::string formatNumber(double value, NumberKind kind) {
    if (!std::isfinite(value)) raise(errc::overflow);
    if (value == 0) return " 0";
    int precision = (kind == NumberKind::Int16 || kind == NumberKind::Single) ? 6 : 15;
    Digits d = roundedDigits(std::fabs(value), precision);
    int n = d.count;
    int e = d.exponent;

    std::string text;
    text.reserve(24);
    text += value < 0 ? '-' : ' ';
    if (e >= 0 && e < precision) {
        for (int i = 0; i <= e; ++i)
            text += i < n ? d.digits[i] : '0';
        if (n > e + 1) {
            text += '.';
            text.append(d.digits + e + 1, static_cast<std::size_t>(n - e - 1));
        }
    } else if (e < 0 && (-e - 1) + n <= precision) {
        text += '.';
        text.append(static_cast<std::size_t>(-e - 1), '0');
        text.append(d.digits, static_cast<std::size_t>(n));
    } else {
        text += d.digits[0];
        if (n > 1) {
            text += '.';
            text.append(d.digits + 1, static_cast<std::size_t>(n - 1));
        }
        appendExponent(text, e, precision);
    }
    return text;
}

}  // namespace pekemaru

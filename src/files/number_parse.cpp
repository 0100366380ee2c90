#include "files/number_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/run_error.h"
#include "files/number_rules.h"

namespace pekemaru {

namespace {

constexpr int maxSignificantDigits = 28;
constexpr long maxPower = 511;
// Exponent digits stop counting here; any larger exponent is out of range anyway.
constexpr long exponentCeiling = 1'000'000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal form as read: the significant digits, the power of ten that scales them,
// and the letters that decide the kind.
struct DecimalForm {
    char digits[maxSignificantDigits];
    int digitCount = 0;
    long power = 0;
    bool negative = false;
    char exponentLetter = 0;  // 'E', 'D' or 0
    char suffix = 0;          // '%', '&', '!', '#' or 0
};

DecimalForm readDecimalForm(std::string_view text) {
    DecimalForm form;
    std::size_t pos = 0;
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

    if (at(pos) == '+' || at(pos) == '-') form.negative = text[pos++] == '-';
    bool seenPoint = false;
    for (;; ++pos) {
        char c = at(pos);
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (!isDigit(c)) {
            break;
        } else if (form.digitCount == 0 && c == '0') {
            if (seenPoint) --form.power;  // leading zeros only place the point
        } else if (form.digitCount < maxSignificantDigits) {
            form.digits[form.digitCount++] = c;
            if (seenPoint) --form.power;
        } else if (!seenPoint) {
            ++form.power;  // a digit beyond the significant ones still counts ten times
        }
    }

    char letter = at(pos);
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        form.exponentLetter = (letter == 'E' || letter == 'e') ? 'E' : 'D';
        ++pos;
        bool negativeExponent = false;
        if (at(pos) == '+' || at(pos) == '-') negativeExponent = text[pos++] == '-';
        long exponent = 0;
        for (; isDigit(at(pos)); ++pos) {
            exponent = std::min(exponent * 10 + (at(pos) - '0'), exponentCeiling);
        }
        form.power += negativeExponent ? -exponent : exponent;
    }
    char suffix = at(pos);
    if (suffix == '%' || suffix == '&' || suffix == '!' || suffix == '#') form.suffix = suffix;
    return form;
}

// Whether the digits times the power of ten are a whole number.
bool isWhole(const DecimalForm& form) {
    if (form.digitCount == 0) return true;  // zero, however many places it is written with
    int trailingZeros = 0;
    while (trailingZeros < form.digitCount &&
           form.digits[form.digitCount - 1 - trailingZeros] == '0')
        ++trailingZeros;
    return form.power + trailingZeros >= 0;
}

// The magnitude as a double, rounded to nearest. Raises 6 when it is beyond the range.
double magnitudeOf(const DecimalForm& form) {
    if (form.digitCount == 0) return 0;
    if (form.power > maxPower || form.power < -maxPower) raise(errc::overflow);
    char text[maxSignificantDigits + 8];
    char* end = std::copy(form.digits, form.digits + form.digitCount, text);
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, form.power).ptr;
    double magnitude = 0;
    auto result = std::from_chars(text, end, magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        if (form.digitCount + form.power > 0) raise(errc::overflow);
        return 0;  // too small for any kind: it stores as zero
    }
    return magnitude;
}

bool inRange(double value, double low, double high) {
    return value >= low && value <= high;
}

ParsedNumber decimalNumber(std::string_view text) {
    // The first space after the starting character ends the number.
    std::size_t space = text.find(' ', 1);
    DecimalForm form = readDecimalForm(text.substr(0, space));
    double magnitude = magnitudeOf(form);
    double value = form.negative && magnitude != 0 ? -magnitude : magnitude;

    bool whole = isWhole(form);
    bool int16 = whole && inRange(value, -32768, 32767);
    bool int32 = whole && inRange(value, -2147483648.0, 2147483647.0);
    NumberKind kind;
    // The exponent letter decides before the suffix: 1D5! is a Double.
    if (form.exponentLetter == 'E') {
        kind = NumberKind::Single;
    } else if (form.exponentLetter == 'D') {
        kind = NumberKind::Double;
    } else if (form.suffix == '!') {
        kind = NumberKind::Single;
    } else if (form.suffix == '#') {
        kind = NumberKind::Double;
    } else if (form.suffix == '&') {
        kind = int32 ? NumberKind::Int32 : NumberKind::Double;
    } else if (int16) {
        kind = NumberKind::Int16;
    } else if (int32) {
        kind = NumberKind::Int32;
    } else {
        kind = form.digitCount <= 7 ? NumberKind::Single : NumberKind::Double;
    }
    if (kind == NumberKind::Single) value = storeSingle(value);
    return {value, kind};
}

// Unsigned digits of `base` (16 or 8) up to the first other character.
ParsedNumber radixNumber(std::string_view digits, unsigned base) {
    std::uint64_t exact = 0;
    double value = 0;
    bool beyondExact = false;
    for (char c : digits) {
        unsigned digit;
        if (isDigit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            break;
        }
        if (digit >= base) break;
        if (!beyondExact && exact <= (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            exact = exact * base + digit;
            value = static_cast<double>(exact);
        } else {
            beyondExact = true;
            value = value * base + digit;
            if (std::isinf(value)) raise(errc::overflow);
        }
    }
    return {value, NumberKind::Double};
}

}  // namespace

ParsedNumber parseNumber(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    text.remove_prefix(start);
    auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

    char first = text[0];
    if (isDigit(first)) return decimalNumber(text);
    if (first == '.') return isDigit(at(1)) ? decimalNumber(text) : ParsedNumber{};
    if (first == '+' || first == '-') {
        return isDigit(at(1)) || at(1) == '.' ? decimalNumber(text) : ParsedNumber{};
    }
    if (first == '&' && text.size() >= 3) {
        if (text[1] == 'H' || text[1] == 'h') return radixNumber(text.substr(2), 16);
        if (text[1] == 'O' || text[1] == 'o') return radixNumber(text.substr(2), 8);
    }
    return {};
}

}  // namespace pekemaru

/*
 * Checks what parseNumber makes of a text: both the value and the kind of number it is taken for.
 * Reading stops at the first character that does not fit, so 12abc gives 12 and abc gives 0
 * without an error. The error tested here is overflow, from a power or a value out of range.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/number_parse.h"
#include "support/raised.h"

namespace pekemaru {
namespace {

struct ParseCase {
    std::string text;
    // Compared exactly, so fractions of kind Single are written as floats where rounding matters:
    // 0.1f widened to double is not 0.1.
    double value;
    NumberKind kind;
};

TEST(ParseNumber, ValuesAndKinds) {
    using K = NumberKind;
    // Without exponent or suffix the kind follows size and digits: 32767 is the last Int16,
    // 2147483648 is past Int32, and 3.1415926 has too many digits for a Single. An exponent letter
    // outranks a suffix, so 1D5! stays Double and 1E5# stays Single.
    const ParseCase cases[] = {
        {"", 0, K::Int16},
        {"   ", 0, K::Int16},
        {"   0 ", 0, K::Int16},
        {" 1500 ", 1500, K::Int16},
        {"3512", 3512, K::Int16},
        {"-32768", -32768, K::Int16},
        {"32768", 32768, K::Int32},
        {"100000", 100000, K::Int32},
        {"2147483648", 2147483648.0, K::Double},
        {"1.5", 1.5, K::Single},
        {"3.1415926", 3.1415926, K::Double},
        {"12abc", 12, K::Int16},
        {"1 2", 1, K::Int16},
        {".5", 0.5, K::Single},
        {".", 0, K::Int16},
        {".x", 0, K::Int16},
        {"-.5", -0.5, K::Single},
        {"+7", 7, K::Int16},
        {"+x", 0, K::Int16},
        {"-", 0, K::Int16},
        {"abc", 0, K::Int16},
        {"0012", 12, K::Int16},
        {"1.2.3", 1.2f, K::Single},
        // Exponents and suffixes decide the kind.
        {"1E3", 1000, K::Single},
        {"1e", 1, K::Single},
        {"25E-1", 2.5, K::Single},
        {"1D3", 1000, K::Double},
        {"2.5d+2", 250, K::Double},
        {"5!", 5, K::Single},
        {"5#", 5, K::Double},
        {"5&", 5, K::Int32},
        {"5.5&", 5.5, K::Double},
        {"5%", 5, K::Int16},
        {"1D5!", 100000, K::Double},
        {"1E5#", 100000, K::Single},
        // Zero written with places after the point is still a whole number.
        {"0.0", 0, K::Int16},
        {".00", 0, K::Int16},
        {"-0.0", 0, K::Int16},
        {"0.1", 0.1f, K::Single},
        {"1E-50", 0, K::Single},
        {"1D-50", 1e-50, K::Double},
        // Only 28 significant digits count: later ones before the point count as zeros,
        // later ones after it are dropped.
        {"1234567890123456789012345678999", 1234567890123456789012345678000.0, K::Double},
        {"1.23456789012345678901234567899", 1.234567890123456789012345678, K::Double},
        {"0.000000000000000000000000000000001234", 1.234e-33f, K::Single},
        // Hexadecimal and octal.
        {"&H1F", 31, K::Double},
        {"&hff", 255, K::Double},
        {"&O17", 15, K::Double},
        {"&o78", 7, K::Double},
        {"&H", 0, K::Int16},
        {"&Hz", 0, K::Double},
        {"&X12", 0, K::Int16},
        {"&HFFFFFFFFFFFFFFFFF", 295147905179352825856.0, K::Double},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE("text: \"" + c.text + "\"");
        ParsedNumber parsed = parseNumber(c.text);
        EXPECT_EQ(parsed.value, c.value);
        EXPECT_EQ(parsed.kind, c.kind);
    }
}

// The power is limited apart from the value: 1E-600 raises although the number is tiny. Within
// that limit the kind decides, as -1E39 is beyond a Single, whose largest magnitude is about
// 3.4E38. Long digit strings overflow without any exponent.
TEST(ParseNumber, PowersBeyond511AndValuesBeyondTheKindRaise6) {
    const std::string texts[] = {
        "1E-600",
        "1E512",
        "1D-512",
        "1E400",
        "1D400",
        "-1E39",
        "1E99999999999999999999",
        "1" + std::string(520, '0'),
        "&H" + std::string(300, 'F'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 24));
        EXPECT_EQ(testing::raisedBy([&] { parseNumber(text); }), errc::overflow);
    }
}

TEST(ParseNumber, PowersWithinRange) {
    EXPECT_EQ(parseNumber("1D-511").value, 0);  // below every double: stores as zero
    // The largest double is about 1.8E308, so this power still fits, whereas 1D400 raises.
    EXPECT_EQ(parseNumber("1D308").value, 1e308);
    EXPECT_EQ(parseNumber("0E600").value, 0);  // zero is in range at any power
}

}  // namespace
}  // namespace pekemaru

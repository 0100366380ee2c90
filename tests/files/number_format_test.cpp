#include <gtest/gtest.h>

#include <string>

#include "files/number_format.h"
#include "files/number_rules.h"
#include "support/raised.h"

namespace pekemaru {
namespace {

struct FormatCase {
    double value;
    NumberKind kind;
    const char* text;
};

TEST(FormatNumber, PrintForms) {
    const float twoThirds = storeSingle(2.0 / 3.0);
    const float twoHundredThirds = storeSingle(200.0 / 3.0);
    const FormatCase cases[] = {
        {0, NumberKind::Int16, " 0"},
        {-0.0, NumberKind::Double, " 0"},
        {7, NumberKind::Int16, " 7"},
        {-32768, NumberKind::Int16, "-32768"},
        {-1, NumberKind::Single, "-1"},
        {12.5, NumberKind::Single, " 12.5"},
        {123456, NumberKind::Single, " 123456"},
        {1234567, NumberKind::Single, " 1.23457E+06"},
        {1000000, NumberKind::Single, " 1E+06"},
        {999999.5, NumberKind::Single, " 1E+06"},
        {0.5, NumberKind::Single, " .5"},
        {-0.25, NumberKind::Single, "-.25"},
        {twoThirds, NumberKind::Single, " .666667"},
        {twoHundredThirds, NumberKind::Single, " 66.6667"},
        {storeSingle(0.012345), NumberKind::Single, " .012345"},
        {storeSingle(0.0123456), NumberKind::Single, " 1.23456E-02"},
        {storeSingle(0.000001), NumberKind::Single, " .000001"},
        {storeSingle(0.0000015), NumberKind::Single, " 1.5E-06"},
        {2.0 / 3.0, NumberKind::Double, " .666666666666667"},
        {1e15, NumberKind::Double, " 1D+015"},
        // A score as the ranking file holds it, and an Int32 in fixed form.
        {1500, NumberKind::Single, " 1500"},
        {123456789, NumberKind::Int32, " 123456789"},
        // An exact half of the last printed digit goes up, not to the even digit.
        {1234565, NumberKind::Single, " 1.23457E+06"},
        {0.125, NumberKind::Double, " .125"},
        // Just below a half stays down; just above goes up.
        {storeSingle(0.1234565), NumberKind::Single, " .123457"},
        {1234564.5, NumberKind::Double, " 1234564.5"},
        // Three exponent digits for Singles only from 100 on.
        {storeSingle(1e-30), NumberKind::Single, " 1E-30"},
        {1e100, NumberKind::Double, " 1D+100"},
        {1.5e-300, NumberKind::Double, " 1.5D-300"},
        {1e300, NumberKind::Single, " 1E+300"},
        {-999999999999999.9, NumberKind::Double, "-1D+015"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatNumber(c.value, c.kind), c.text);
    }
}

TEST(FormatNumber, ComputedValueBeyondTheRangeRaises6) {
    EXPECT_EQ(testing::raisedBy([] { formatNumber(1e308 * 10, NumberKind::Double); }),
              errc::overflow);
}

}  // namespace
}  // namespace pekemaru

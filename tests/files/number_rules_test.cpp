/*
 * Pins down the arithmetic rules for numbers: rounding to integers and Singles, whole and integer
 * division, and the checked operations. Rounding halves away from zero comes before range checks
 * and before integer division, so operands near a limit or near zero may raise only after being
 * rounded. Errors are caught by raisedBy and compared by number, 0 meaning none.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "files/number_rules.h"
#include "support/raised.h"

namespace pekemaru {
namespace {

using testing::raisedBy;

TEST(ToInteger, RoundsHalvesAwayFromZeroAndChecksTheRange) {
    struct Case {
        double value;
        NumberKind kind;
        std::int32_t result;  // when no error
        ErrorNumber error;
    };
    // The range is tested on the rounded value: 32767.4 becomes 32767 and fits Int16, while
    // 32767.5 becomes 32768, which overflows Int16 but fits Int32. NAN has no integer value and
    // counts as overflow.
    const Case cases[] = {
        {0.49, NumberKind::Int16, 0, 0},
        {0.5, NumberKind::Int16, 1, 0},
        {-0.5, NumberKind::Int16, -1, 0},
        {-0.49, NumberKind::Int16, 0, 0},
        {2.5, NumberKind::Int16, 3, 0},
        {-2.5, NumberKind::Int16, -3, 0},
        {32767.4, NumberKind::Int16, 32767, 0},
        {32767.5, NumberKind::Int16, 0, errc::overflow},
        {-32768.4, NumberKind::Int16, -32768, 0},
        {-32768.5, NumberKind::Int16, 0, errc::overflow},
        {32767.5, NumberKind::Int32, 32768, 0},
        {2147483647.4, NumberKind::Int32, 2147483647, 0},
        {2147483647.5, NumberKind::Int32, 0, errc::overflow},
        {-2147483648.0, NumberKind::Int32, -2147483647 - 1, 0},
        {-2147483648.5, NumberKind::Int32, 0, errc::overflow},
        {1e300, NumberKind::Int32, 0, errc::overflow},
        {NAN, NumberKind::Int32, 0, errc::overflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::int32_t result = 0;
        EXPECT_EQ(raisedBy([&] { result = toInteger(c.value, c.kind); }), c.error);
        // After an error the result still holds its initial 0, which says nothing about the
        // conversion.
        if (c.error == 0) {
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST(StoreSingle, RoundsToNearestWithHalvesAwayFromZero) {
    // 2^24 + 1 lies exactly between two Singles: it goes away from zero, not to even.
    EXPECT_EQ(storeSingle(16777217.0), 16777218.0f);
    EXPECT_EQ(storeSingle(-16777217.0), -16777218.0f);
    // Halfway between 16777218 and 16777220, where rounding to even gives the same answer;
    // 16777217 is the value that tells the two rules apart.
    EXPECT_EQ(storeSingle(16777219.0), 16777220.0f);
    EXPECT_EQ(storeSingle(2.0 / 3.0), static_cast<float>(2.0 / 3.0));
    EXPECT_EQ(storeSingle(1500), 1500.0f);
}

TEST(StoreSingle, TinyMagnitudesStoreZeroAndHugeOnesRaise6) {
    EXPECT_EQ(storeSingle(1e-40), 0.0f);
    // Negative zero equals zero in a comparison, so the sign bit must be tested separately to show
    // that a plain zero is stored.
    EXPECT_FALSE(std::signbit(storeSingle(-1e-40)));
    EXPECT_FALSE(std::signbit(storeSingle(-0.0)));
    EXPECT_EQ(storeSingle(FLT_MAX), FLT_MAX);
    EXPECT_EQ(raisedBy([] { storeSingle(1e39); }), errc::overflow);
    EXPECT_EQ(raisedBy([] { storeSingle(-1e39); }), errc::overflow);
}

TEST(IntegerPart, RoundsTowardMinusInfinity) {
    EXPECT_EQ(integerPart(2.7), 2);
    // Cutting off the fraction would give -2 here.
    EXPECT_EQ(integerPart(-2.5), -3);
    EXPECT_EQ(integerPart(-3), -3);
}

TEST(IntegerDivide, TruncatesTowardZero) {
    EXPECT_EQ(integerDivide(7, 2), 3);
    EXPECT_EQ(integerDivide(-7, 2), -3);
    EXPECT_EQ(integerDivide(7.6, 2.4), 4);  // operands rounded first: 8 by 2
    // The divisor 0.4 is rounded to 0 before dividing.
    EXPECT_EQ(raisedBy([] { integerDivide(7, 0.4); }), errc::divisionByZero);
    // The quotient 2147483648 is one more than an Int32 can hold.
    EXPECT_EQ(raisedBy([] { integerDivide(-2147483648.0, -1); }), errc::overflow);
}

TEST(Arithmetic, ErrorsOfTheOperations) {
    // Zero by zero has its own error; a divisor of zero, negative zero included, gives
    // divisionByZero for other dividends.
    EXPECT_EQ(raisedBy([] { checkedDivide(0, 0); }), errc::illegalArgument);
    EXPECT_EQ(raisedBy([] { checkedDivide(1, 0); }), errc::divisionByZero);
    EXPECT_EQ(raisedBy([] { checkedDivide(-1, -0.0); }), errc::divisionByZero);
    EXPECT_EQ(raisedBy([] { checkedMultiply(1e200, 1e200); }), errc::overflow);
    EXPECT_EQ(raisedBy([] { checkedAdd(DBL_MAX, DBL_MAX); }), errc::overflow);
    EXPECT_EQ(raisedBy([] { checkedSubtract(-DBL_MAX, DBL_MAX); }), errc::overflow);
    EXPECT_EQ(checkedDivide(200, 3), 200.0 / 3.0);
    EXPECT_EQ(checkedAdd(0.5, 0.25), 0.75);
}

}  // namespace
}  // namespace pekemaru

/*
 * Checks the text helpers mid, right and join: the bytes they return at the limits, and the error
 * numbers they raise, where raisedBy yields 0 if nothing was raised.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"
#include "support/raised.h"

namespace pekemaru {
namespace {

using testing::raisedBy;

TEST(Text, MidTakesFromOneBasedStartAndCutsTheCount) {
    struct Case {
        long start, count;
        const char* expected;
    };
    // Positions count from 1, so 7 is the first "s" and 9 lies just past the end, which gives
    // empty text instead of an error.
    for (const Case& c : {Case{1, 2, "12"}, Case{7, 2, "ss"}, Case{3, 100, ":mm:ss"},
                          Case{9, 1, ""}, Case{100, 0, ""}, Case{1, 0, ""}}) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(mid("12:mm:ss", c.start, c.count), c.expected);
    }
}

TEST(Text, RightTakesTheLastBytes) {
    EXPECT_EQ(right("09:05:03", 2), "03");
    EXPECT_EQ(right("ab", 5), "ab");
    EXPECT_EQ(right("ab", 0), "");
}

TEST(Text, BadArgumentsRaiseTheirNumbers) {
    EXPECT_EQ(raisedBy([] { mid("abc", 0, 1); }), errc::illegalArgument);
    EXPECT_EQ(raisedBy([] { mid("abc", 1, -1); }), errc::illegalArgument);
    EXPECT_EQ(raisedBy([] { right("abc", -1); }), errc::illegalArgument);
    // Two halves of this size exceed the limit by one or two bytes, whether maxTextLength is odd
    // or even.
    const std::string half(maxTextLength / 2 + 1, 'x');
    EXPECT_EQ(raisedBy([&] { join(half, half); }), errc::textTooLong);
    EXPECT_EQ(join(std::string(maxTextLength - 1, 'x'), "y").size(), maxTextLength);
}

TEST(Text, RaisingZeroReturns) {
    EXPECT_EQ(raisedBy([] { raiseError(0); }), 0);
    EXPECT_EQ(raisedBy([] { raiseError(63); }), 63);
}

}  // namespace
}  // namespace pekemaru

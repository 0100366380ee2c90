/*
 * Tests BoundedArray: its index range and rounding, creation on first use, size limits, and the
 * order in which create checks for errors. The tests give the array a HandlerState in place of the
 * error trap, and raisedBy yields the error number a call raises, or 0 when it raises none.
 */
#include "runtime/bounded_array.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "support/raised.h"

namespace pekemaru {
namespace {

using testing::raisedBy;

// Stands in for the error trap: only whether a handler runs matters to an array.
struct HandlerState {
    bool running = false;
    bool handlerRunning() const { return running; }
};

// The tests below use HandlerState, so these lines make sure that an array with the default trap
// type can still be built from an ErrorTrap.
static_assert(std::is_constructible_v<BoundedArray<std::string>, const ErrorTrap&>);
static_assert(std::is_constructible_v<BoundedArray<float>, const ErrorTrap&>);

TEST(BoundedArray, UpperBoundIsTheLastIndex) {
    HandlerState trap;
    BoundedArray<std::string, HandlerState> questionText(trap);
    questionText.create(100);
    questionText.at(100) = "last";
    EXPECT_EQ(questionText.at(100), "last");
    // Index 0 exists too, so an upper bound of 100 makes 101 elements.
    EXPECT_EQ(questionText.at(0), "");
    EXPECT_EQ(raisedBy([&] { questionText.at(101); }), errc::subscriptOutOfRange);
    EXPECT_EQ(raisedBy([&] { questionText.at(-1); }), errc::subscriptOutOfRange);
}

TEST(BoundedArray, RealIndexesAreRoundedHalvesAwayFromZero) {
    HandlerState trap;
    BoundedArray<float, HandlerState> scores(trap);
    scores.create(100);
    // 0.4 rounds to 0 and 99.5 to 100, the last index. Further down, 100.5 becomes 101 and -0.5
    // becomes -1, both out of range, while -0.4 becomes 0 and finds the 7 stored here.
    scores.at(0.4) = 7;
    EXPECT_EQ(scores.at(0), 7.0f);
    scores.at(99.5) = 3;
    EXPECT_EQ(scores.at(100), 3.0f);
    EXPECT_EQ(raisedBy([&] { scores.at(100.5); }), errc::subscriptOutOfRange);
    EXPECT_EQ(raisedBy([&] { scores.at(-0.5); }), errc::subscriptOutOfRange);
    EXPECT_EQ(scores.at(-0.4), 7.0f);
    // 3e9 does not fit a signed 32-bit integer, which gives overflow and not a subscript error.
    EXPECT_EQ(raisedBy([&] { scores.at(3e9); }), errc::overflow);
}

TEST(BoundedArray, FirstUseWithoutCreateMakesElevenElements) {
    HandlerState trap;
    BoundedArray<std::string, HandlerState> scoreText(trap);
    // This read creates the array with upper bound 10, so the create below counts as a second one.
    EXPECT_EQ(scoreText.at(10), "");
    EXPECT_EQ(scoreText.count(), 11);
    EXPECT_EQ(raisedBy([&] { scoreText.at(11); }), errc::subscriptOutOfRange);
    EXPECT_EQ(raisedBy([&] { scoreText.create(300); }), errc::arrayCreatedTwice);
}

TEST(BoundedArray, SizeLimitCountsSevenBytesPerTextAndFourPerReal) {
    HandlerState trap;
    struct Case {
        bool text;
        std::int32_t upperBound;
        ErrorNumber error;
    };
    const Case cases[] = {
        {true, 9361, 0},                          // 9362 x 7 = 65534 bytes
        {true, 9362, errc::subscriptOutOfRange},  // 65541 bytes
        {false, 16383, 0},                        // exactly 65536 bytes
        {false, 16384, errc::subscriptOutOfRange},
        {true, 0, 0},
        {true, -1, errc::illegalArgument},
        {false, 32767, errc::illegalArgument},  // the bound is checked before the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upperBound);
        // Each case needs new arrays, as a second create on the same one would raise
        // arrayCreatedTwice.
        BoundedArray<std::string, HandlerState> texts(trap);
        BoundedArray<float, HandlerState> reals(trap);
        ErrorNumber error = c.text ? raisedBy([&] { texts.create(c.upperBound); })
                                   : raisedBy([&] { reals.create(c.upperBound); });
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(c.text ? texts.count() : reals.count(), c.upperBound + 1);
        }
    }
}

TEST(BoundedArray, CreateChecksInOrder) {
    HandlerState trap;
    BoundedArray<std::string, HandlerState> made(trap);
    made.create(5);
    // On a new array -1 would be an illegal argument; here the array already exists, and that is
    // found first.
    EXPECT_EQ(raisedBy([&] { made.create(-1); }), errc::arrayCreatedTwice);  // 10 before 5
    trap.running = true;
    EXPECT_EQ(raisedBy([&] { made.create(5); }), errc::arrayInHandler);  // 76 before 10
    // A running handler bars creation only; elements of an existing array can still be written and
    // read.
    made.at(5) = "still usable in a handler";
    EXPECT_EQ(made.at(5), "still usable in a handler");
}

TEST(BoundedArray, NoArrayComesIntoBeingWhileAHandlerRuns) {
    HandlerState trap{true};
    BoundedArray<float, HandlerState> reals(trap);
    // Creation on first use is refused just as create is, and neither attempt leaves an array
    // behind, so the create after the handler has ended succeeds.
    EXPECT_EQ(raisedBy([&] { reals.at(0); }), errc::arrayInHandler);
    EXPECT_EQ(raisedBy([&] { reals.create(10); }), errc::arrayInHandler);
    EXPECT_FALSE(reals.created());
    trap.running = false;
    reals.create(10);
    EXPECT_EQ(reals.at(10), 0.0f);
}

}  // namespace
}  // namespace pekemaru

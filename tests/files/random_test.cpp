/*
 * Checks the generator by its exact states and results. The argument of next decides what happens:
 * positive draws, zero repeats the last draw, negative reseeds first.
 */
#include <gtest/gtest.h>

#include "files/random.h"

namespace pekemaru {
namespace {

TEST(Random, FirstThreeDrawsFromTheStartingState) {
    struct Draw {
        std::uint32_t state;
        std::uint32_t numerator;  // of the result over 8388608
    };
    // Each numerator is the state shifted right by 9 bits: 0x12BDBB9F is 314424223, which holds
    // 512 whole 614109 times. Such 23-bit numbers fit a float exactly.
    const Draw draws[] = {{0x12BDBB9F, 614109}, {0x780856AE, 3933227}, {0xB66CA1A9, 5977680}};
    Random random;
    for (const Draw& draw : draws) {
        SCOPED_TRACE(draw.numerator);
        float result = random.next(1);
        EXPECT_EQ(random.state(), draw.state);
        EXPECT_EQ(result, static_cast<float>(draw.numerator) / 8388608.0f);
    }
}

TEST(Random, ZeroFirstStepsPastTheZeroResultOfTheStartingState) {
    Random zero, one;
    EXPECT_EQ(zero.next(0), one.next(1));
    EXPECT_EQ(zero.state(), one.state());
}

TEST(Random, ZeroRepeatsTheLastDraw) {
    Random random;
    random.next(5);
    float last = random.next(5);
    EXPECT_EQ(random.next(0), last);
    EXPECT_EQ(random.next(0), last);
}

TEST(Random, NegativeArgumentSeedsFromItsSingleEncoding) {
    Random random;
    float result = random.next(-1);
    EXPECT_EQ(random.state(), 0x3299C163u);
    EXPECT_EQ(result, 0.19765853881835938f);
    // The same negative argument starts the same sequence again.
    Random other;
    // Moves the state first, so equal results show that reseeding ignores earlier draws.
    other.next(3);
    EXPECT_EQ(other.next(-1), result);
}

TEST(Random, ArgumentBeyondTheSingleRangeCountsAsPositive) {
    Random huge, one;
    EXPECT_EQ(huge.next(-1e300), one.next(1));
}

TEST(Random, MixSeedTakesTheTwosComplementPattern) {
    Random random;
    random.mixSeed(30);
    // The seed is combined by exclusive or with the starting state 204, giving 210; no draw is
    // made.
    EXPECT_EQ(random.state(), 204u ^ 30u);
    random.next(1);
    EXPECT_EQ(random.state(), 0xF2F0439Du);

    Random negative;
    negative.mixSeed(-1);
    EXPECT_EQ(negative.state(), ~204u);
}

}  // namespace
}  // namespace pekemaru

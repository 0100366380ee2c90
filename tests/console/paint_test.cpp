/*
 * Tests paint(), which fills from a point on the pixel plane and remembers that point for later
 * relative calls. The tests see the remembered point only indirectly, by painting relative to it
 * and reading the pixel in the platform's fill record. They cover the choice of colour, rounding,
 * failures that must leave the point alone, and points off the plane that must still move it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console_fixture.h"

namespace pekemaru::testing {
namespace {

using std::nullopt;
using Rgb = platform::Rgb;

using ConsolePaint = ConsoleTest;

TEST_F(ConsolePaint, FillsFromThePointInThePlaneColour) {
    console.paint(0, 0, 8, false);
    ASSERT_EQ(platform.fills.size(), 1u);
    EXPECT_EQ(platform.fills[0].x, 0);
    EXPECT_EQ(platform.fills[0].y, 0);
    EXPECT_EQ(platform.fills[0].color, (Rgb{0, 128, 0}));
    EXPECT_EQ(platform.presents, 1);

    console.setColor(nullopt, nullopt, 2);
    // Without a colour argument the current graphics colour is used.
    console.paint(3, 4, nullopt, false);
    ASSERT_EQ(platform.fills.size(), 2u);
    EXPECT_EQ(platform.fills[1].color, (Rgb{0, 0, 128}))
        << "the graphics colour, as a plane colour";
}

TEST_F(ConsolePaint, RelativePointsAddToTheLastPointAndRoundToNearest) {
    struct Case {
        double x, y;
        bool relative;
        int pixelX, pixelY;
    };
    // The cases build on each other, so their order matters: 10 + 5 = 15 and 20 - 3 = 17. In the
    // fourth, x is 2.4 + 0.2 = 2.6 and gives 3, while adding to the rounded 2 would give 2. A
    // half, as in 2.5, rounds up to 3.
    const Case cases[] = {
        {10, 20, false, 10, 20}, {5, -3, true, 15, 17}, {2.4, 2.6, false, 2, 3},
        {0.2, 0.2, true, 3, 3},  // 2.6 + 0.2 = 2.8, the sum of the unrounded points
        {2.5, 0, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << (c.relative ? " relative" : ""));
        platform.forget();
        console.paint(c.x, c.y, 8, c.relative);
        ASSERT_EQ(platform.fills.size(), 1u);
        EXPECT_EQ(platform.fills[0].x, c.pixelX);
        EXPECT_EQ(platform.fills[0].y, c.pixelY);
    }
}

TEST_F(ConsolePaint, AFailingPaintChangesNeitherThePlaneNorTheLastPoint) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double x, y;
        std::optional<int> color;
        bool relative;
        bool paintSucceeds;
        ErrorNumber error;
    };
    // The relative sum is -3e9 + 50, which no 32-bit pixel coordinate can hold.
    const Case cases[] = {
        {"colour 16", 0, 0, 16, false, true, 5},
        {"colour -1", 0, 0, -1, false, true, 5},
        {"infinite point", inf, 0, 8, false, true, 6},
        {"not a number", 0, std::nan(""), 8, true, true, 6},
        {"beyond whole pixels", 1e12, 0, 8, false, true, 6},
        {"relative sum beyond whole pixels", 0, -3e9, 8, true, true, 6},
        {"no drawing resources", 1, 1, 8, false, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets a known last point, (100, 50), before each failure.
        console.paint(100, 50, 8, false);
        platform.forget();
        platform.paintSucceeds = c.paintSucceeds;
        EXPECT_EQ(raisedBy([&] { console.paint(c.x, c.y, c.color, c.relative); }), c.error);
        EXPECT_TRUE(platform.fills.empty());
        platform.paintSucceeds = true;
        // A step of (1, 1) reveals the last point: (101, 51) shows that the failed call did not
        // replace it.
        console.paint(1, 1, 8, true);
        ASSERT_EQ(platform.fills.size(), 1u);
        EXPECT_EQ(platform.fills[0].x, 101) << "last point kept";
        EXPECT_EQ(platform.fills[0].y, 51);
    }
}

TEST_F(ConsolePaint, APointOffThePlaneFillsNothingButBecomesTheLastPoint) {
    // The plane is 640 x 384 pixels with the recording platform's 8 x 16 cells.
    for (const auto& point : {std::pair{-1.0, 0.0}, {640.0, 0.0}, {0.0, 384.0}, {0.0, -0.6}}) {
        SCOPED_TRACE(::testing::Message() << point.first << "," << point.second);
        platform.forget();
        EXPECT_EQ(raisedBy([&] { console.paint(point.first, point.second, 8, false); }), 0);
        EXPECT_TRUE(platform.fills.empty());
    }
    console.paint(-10, -10, 8, false);
    // Measured from (-10, -10), this lands on (5, 2).
    console.paint(15, 12, 8, true);
    ASSERT_EQ(platform.fills.size(), 1u);
    EXPECT_EQ(platform.fills[0].x, 5);
    EXPECT_EQ(platform.fills[0].y, 2);
    // The edges of the plane are on it.
    platform.forget();
    console.paint(639, 383, 8, false);
    EXPECT_EQ(platform.fills.size(), 1u);
}

}  // namespace
}  // namespace pekemaru::testing

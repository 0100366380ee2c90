/*
 * Checks the window's geometry as plain arithmetic, without opening a window. layoutView turns a
 * window size, a cell size and the previous layout into scroll bars, a whole-number scale and the
 * place of the content; scrolledTo and the position functions then work on that result, and
 * toWindow maps grid pixels to window pixels. Sizes are built from the grid and the bar thickness,
 * so the expected values follow from them. The last test covers reading a desktop's resolution
 * setting and choosing a font size from it.
 */
#include <gtest/gtest.h>

#include "platform/window/dpi.h"
#include "platform/window/view.h"

namespace pekemaru::platform {
namespace {

constexpr CellSize cell{8, 16};
// 80 columns of 8 pixels; the height below is 24 rows of 16.
constexpr int gridWidth = 640;
constexpr int gridHeight = 384;
const int bar = scrollBarThickness(cell);

// A window up to one cell short gets no bar, and a bar's last position likewise leaves up to one
// cell unseen: maximum is total minus whole cells shown minus one.
TEST(ViewLayout, ScrollBarsAppearOnlyWhenMoreThanOneCellIsMissing) {
    struct Case {
        const char* name;
        int width, height;
        bool vertical, horizontal;
        int verticalMaximum, horizontalMaximum;
    };
    // Where only one bar is wanted, the other dimension is enlarged by its thickness, so that the
    // bar does not take cells from it. In the short window the vertical bar narrows the view by
    // more than one column, which brings in the horizontal bar; 24 - 10 - 1 gives 13 rows to
    // scroll. The narrow window shows 40 of 80 columns, hence 39.
    const Case cases[] = {
        {"the whole grid", gridWidth, gridHeight, false, false, 0, 0},
        {"one cell short each way", gridWidth - 8, gridHeight - 16, false, false, 0, 0},
        // 22 whole rows shown: the bar runs from 0 to 24 - 22 - 1.
        {"one pixel more than a cell short in height", gridWidth + bar, gridHeight - 17, true,
         false, 1, 0},
        // 10 rows in 160 pixels less the horizontal bar that the vertical one brings along.
        {"a short window", gridWidth, 160 + bar, true, true, 13, 80 - (gridWidth - bar) / 8 - 1},
        {"a narrow window", 320, gridHeight + bar, false, true, 0, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty last argument stands for no earlier layout, so scrolling starts at 0.
        const ViewLayout view = layoutView(c.width, c.height, cell, {});
        EXPECT_EQ(view.vertical.shown, c.vertical);
        EXPECT_EQ(view.horizontal.shown, c.horizontal);
        EXPECT_EQ(view.vertical.maximum, c.verticalMaximum);
        EXPECT_EQ(view.horizontal.maximum, c.horizontalMaximum);
        EXPECT_EQ(view.scale, 1);
        EXPECT_EQ(view.content.x, 0);
        EXPECT_EQ(view.content.y, 0);
    }
}

TEST(ViewLayout, ScrollingMovesTheViewByWholeRowsWithinTheRange) {
    const ViewLayout start = layoutView(gridWidth, 160 + bar, cell, {});
    ASSERT_TRUE(start.vertical.shown);
    // The flag chooses the vertical bar. The result is a new layout; start stays at position 0 for
    // the comparisons below.
    const ViewLayout moved = scrolledTo(start, cell, true, 5);
    EXPECT_EQ(moved.sourceY, 5 * 16);
    // Grid row 5 is at the top of the window; row 4 is out of view.
    EXPECT_EQ(moved.toWindow({0, 5 * 16, 8, 16}), (PixelRect{0, 0, 8, 16}));
    // A rectangle wholly outside the view comes back empty, not with negative coordinates.
    EXPECT_EQ(moved.toWindow({0, 4 * 16, 8, 16}), (PixelRect{}));
    EXPECT_GT(moved.vertical.thumb.y, start.vertical.thumb.y);

    EXPECT_EQ(scrolledTo(start, cell, true, 99).vertical.position, start.vertical.maximum);
    EXPECT_EQ(scrolledTo(start, cell, true, -3).vertical.position, 0);
    // A new size keeps the position where it is still in range.
    EXPECT_EQ(layoutView(gridWidth, 200, cell, moved).vertical.position, 5);
    // At full size no bar is needed and the range shrinks to nothing, so the old position 5 falls
    // back to 0.
    EXPECT_EQ(layoutView(gridWidth, gridHeight, cell, moved).sourceY, 0);
}

TEST(ViewLayout, ThumbAndTrackClicksGivePositions) {
    const ViewLayout view = layoutView(gridWidth, 160 + bar, cell, {});
    const ScrollBar& v = view.vertical;
    // The distance the thumb can move. Offsets from 0 to travel cover positions 0 to maximum, and
    // offsets beyond either end are clamped.
    const int travel = v.track.height - v.thumb.height;
    EXPECT_EQ(positionForThumb(v, 0), 0);
    EXPECT_EQ(positionForThumb(v, travel), v.maximum);
    EXPECT_EQ(positionForThumb(v, travel * 10), v.maximum);
    EXPECT_EQ(positionForThumb(v, -50), 0);
    // Below the thumb pages down by the rows shown, and back up from there.
    EXPECT_EQ(positionForTrackClick(v, v.track.height - 1), v.page);
    const ViewLayout paged = scrolledTo(view, cell, true, v.page);
    EXPECT_EQ(positionForTrackClick(paged.vertical, 0), 0);
}

TEST(ViewLayout, ALargerWindowShowsTheGridScaledByAWholeFactorAndCentred) {
    struct Case {
        int width, height, scale, x, y;
    };
    // The scale is the smaller whole quotient of the two dimensions, and the rest is split in
    // half, rounded down. For 1400 by 800 both quotients give 2; the content is 1280 by 768,
    // leaving margins of 60 and 16. At 1279 the width is one pixel short of double, so the scale
    // stays 1 and the margin is 639 / 2 = 319.
    const Case cases[] = {
        {gridWidth * 2, gridHeight * 2, 2, 0, 0},
        {1400, 800, 2, 60, 16},
        {1279, 1000, 1, 319, 308},
        {1920, 1200, 3, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const ViewLayout view = layoutView(c.width, c.height, cell, {});
        EXPECT_FALSE(view.vertical.shown || view.horizontal.shown);
        EXPECT_EQ(view.scale, c.scale);
        EXPECT_EQ(view.content, (PixelRect{c.x, c.y, gridWidth * c.scale, gridHeight * c.scale}));
        // The cell at (1, 1) lands scaled.
        EXPECT_EQ(view.toWindow({8, 16, 8, 16}),
                  (PixelRect{c.x + 8 * c.scale, c.y + 16 * c.scale, 8 * c.scale, 16 * c.scale}));
    }
}

TEST(DisplayResolution, FontSizeFollowsTheDesktopSetting) {
    // The entry is found among other resources, with a tab or a space after the colon and with or
    // without a final newline. A missing entry, a word or zero gives no value.
    EXPECT_EQ(xftDpi("Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n"), 144.0);
    EXPECT_EQ(xftDpi("Xft.dpi: 96"), 96.0);
    EXPECT_EQ(xftDpi("Xcursor.size:\t24\n"), std::nullopt);
    EXPECT_EQ(xftDpi("Xft.dpi:\tlarge\n"), std::nullopt);
    EXPECT_EQ(xftDpi("Xft.dpi:\t0\n"), std::nullopt);
    struct Case {
        double dpi;
        int size;
    };
    // The size is the resolution divided by 6, rounded to whole pixels: 96 gives 16, and 110 gives
    // 18.3, so 18. A resolution of 10 would give less than 2 and is raised to 8.
    for (const Case c : {Case{96, 16}, Case{120, 20}, Case{144, 24}, Case{192, 32}, Case{110, 18},
                         Case{72, 12}, Case{10, 8}}) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(fontPixelSizeFor(c.dpi), c.size);
    }
}

}  // namespace
}  // namespace pekemaru::platform

#include "platform/drawing/framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codepage/cp932.h"

namespace pekemaru::platform {
namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb darkGreen{0, 128, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb blue{0, 0, 255};

std::vector<DisplayCell> cellsOf(std::string_view bytes, Rgb ink, bool reverse = false) {
    std::vector<DisplayCell> cells;
    for (char b : bytes)
        cells.push_back({static_cast<std::uint8_t>(b), ink, reverse});
    return cells;
}

class FramebufferTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { glyphs_ = GlyphSource::open(16).release(); }
    static void TearDownTestSuite() { delete glyphs_; }

    // Pixels of the cells [column, column + count) of `row`, row by row.
    std::vector<Rgb> cellPixels(int row, int column, int count = 1) const {
        std::vector<Rgb> pixels;
        for (int y = row * 16; y < row * 16 + 16; ++y) {
            for (int x = column * 8; x < (column + count) * 8; ++x) {
                pixels.push_back(fb.displayPixel(x, y));
            }
        }
        return pixels;
    }
    int countPixels(int row, int column, int count, Rgb color) const {
        int n = 0;
        for (Rgb p : cellPixels(row, column, count))
            n += p == color;
        return n;
    }
    void expectUniform(Rgb color) const {
        for (int y = 0; y < fb.height(); ++y) {
            for (int x = 0; x < fb.width(); ++x) {
                ASSERT_EQ(fb.displayPixel(x, y), color) << x << "," << y;
                ASSERT_EQ(fb.planePixel(x, y), color) << x << "," << y;
            }
        }
    }
    void draw(int row, int column, std::u8string_view text, Rgb ink, bool reverse = false,
              Rgb reverseGlyph = darkGreen) {
        fb.drawRun(row, column, cellsOf(cp932(text), ink, reverse), reverseGlyph);
    }

    static GlyphSource* glyphs_;
    Framebuffer fb{*glyphs_};
};

GlyphSource* FramebufferTest::glyphs_ = nullptr;

TEST_F(FramebufferTest, IsTheGridInPixels) {
    EXPECT_EQ(fb.width(), 640);
    EXPECT_EQ(fb.height(), 384);
    EXPECT_EQ(fb.pitch(), 640 * 4);
    EXPECT_EQ(toPixel(Rgb{0x12, 0x34, 0x56}), 0x123456u);
}

TEST_F(FramebufferTest, ClearFillsPlaneAndDisplay) {
    draw(3, 3, u8"正解", white);
    fb.clear(darkGreen);
    expectUniform(darkGreen);
}

// A clear is carried out row by row as the rows are drawn or read: the pixels read one by
// one and as a block are the same, and nothing of before the clear is left in a row that
// was drawn into afterwards.
TEST_F(FramebufferTest, AClearHoldsForEveryWayOfReadingAndDrawing) {
    draw(5, 0, u8"前の文字", white);
    draw(9, 0, u8"前", white);
    fb.clear(darkGreen);
    draw(5, 40, u8"後", red);
    ASSERT_TRUE(fb.paint(0, 0, darkGreen));  // the colour it has: nothing changes
    const auto sameAsBlock = [this] {
        const Pixel* shown = fb.displayPixels();
        const Pixel* plane = fb.planePixels();
        for (int y = 0; y < fb.height(); ++y) {
            for (int x = 0; x < fb.width(); ++x) {
                const std::size_t i = static_cast<std::size_t>(y * fb.width() + x);
                ASSERT_EQ(toRgb(shown[i]), fb.displayPixel(x, y)) << x << "," << y;
                ASSERT_EQ(toRgb(plane[i]), fb.planePixel(x, y)) << x << "," << y;
            }
        }
    };
    sameAsBlock();
    EXPECT_EQ(countPixels(5, 0, 8, darkGreen), 8 * 8 * 16);
    EXPECT_EQ(countPixels(9, 0, 2, darkGreen), 2 * 8 * 16);
    EXPECT_LT(countPixels(5, 40, 2, darkGreen), 2 * 8 * 16 - 10);  // the glyph shows

    // A paint of a cleared screen in another colour takes all of it, then runs show over it.
    fb.clear(black);
    ASSERT_TRUE(fb.paint(100, 100, blue));
    draw(0, 0, u8"A", white);
    sameAsBlock();
    EXPECT_EQ(countPixels(0, 1, 79, blue), 79 * 8 * 16);
    EXPECT_EQ(countPixels(23, 0, 80, blue), 80 * 8 * 16);
    EXPECT_EQ(fb.planePixel(0, 0), blue);
}

TEST_F(FramebufferTest, NormalCellsDrawTheGlyphInInkOverThePlane) {
    fb.clear(darkGreen);
    draw(5, 10, u8"■A", red);
    EXPECT_GT(countPixels(5, 10, 2, red), 100);
    // Every pixel is the plane, the ink or a mix of the two.
    for (Rgb p : cellPixels(5, 10, 3)) {
        EXPECT_EQ(p.b, 0);
        EXPECT_NEAR(p.r + p.g * 255 / 128, 255, 3) << int(p.r) << "," << int(p.g);
    }
    EXPECT_LT(countPixels(5, 12, 1, darkGreen), 8 * 16);  // the A
    EXPECT_EQ(countPixels(5, 9, 1, darkGreen), 8 * 16);
    EXPECT_EQ(countPixels(5, 13, 1, darkGreen), 8 * 16);
    EXPECT_EQ(countPixels(4, 10, 3, darkGreen), 3 * 8 * 16);
}

TEST_F(FramebufferTest, ReverseCellsAreFilledWithInkAndShowTheGlyphInTheOtherColour) {
    fb.clear(darkGreen);
    draw(0, 0, u8"A ", white, true, darkGreen);
    EXPECT_EQ(countPixels(0, 1, 1, white), 8 * 16);  // a reverse space is all ink
    const int ink = countPixels(0, 0, 1, white);
    EXPECT_GT(ink, 8 * 16 / 2);
    EXPECT_LT(ink, 8 * 16 - 10);  // the glyph shows through
    EXPECT_GT(countPixels(0, 0, 1, darkGreen), 0);
}

TEST_F(FramebufferTest, ARunRestoresItsCellsFromThePlaneFirst) {
    fb.clear(darkGreen);
    draw(2, 4, u8"AB", red);
    draw(2, 4, u8"  ", red);
    EXPECT_EQ(countPixels(2, 4, 2, darkGreen), 2 * 8 * 16);
}

TEST_F(FramebufferTest, ALeadAndTrailCellPairDrawOneWideGlyph) {
    fb.clear(black);
    draw(1, 0, u8"ぴ", white);
    const std::vector<Rgb> pair = cellPixels(1, 0, 2);
    // The same cells drawn as one double-byte run, in two runs of the halves, differ: the
    // trail byte alone is a half-width character of its own.
    fb.clear(black);
    fb.drawRun(1, 0, cellsOf(cp932(u8"ぴ").substr(0, 1), white), black);
    fb.drawRun(1, 1, cellsOf(cp932(u8"ぴ").substr(1), white), black);
    EXPECT_NE(cellPixels(1, 0, 2), pair);
    EXPECT_GT(countPixels(1, 0, 1, white) + countPixels(1, 1, 1, white), 0);
    // The wide glyph has ink in both of its cells.
    fb.clear(black);
    draw(1, 0, u8"ぴ", white);
    EXPECT_LT(countPixels(1, 0, 1, black), 8 * 16);
    EXPECT_LT(countPixels(1, 1, 1, black), 8 * 16);
}

TEST_F(FramebufferTest, ABadLeadByteShowsABoxAndTheAsciiAfterItStaysItself) {
    fb.clear(black);
    draw(0, 1, u8"A", white);
    const std::vector<Rgb> a = cellPixels(0, 1);
    fb.clear(black);
    fb.drawRun(0, 0,
               cellsOf("\x85"
                       "A",
                       white),
               black);
    EXPECT_EQ(cellPixels(0, 1), a);
    EXPECT_EQ(fb.displayPixel(1, 8), white);  // the box's left edge
    // A lead byte at the end of a run is a box one cell wide.
    fb.clear(black);
    fb.drawRun(0, 0, cellsOf("\x82", white), black);
    EXPECT_EQ(fb.displayPixel(1, 8), white);
    EXPECT_EQ(countPixels(0, 1, 1, black), 8 * 16);
}

TEST_F(FramebufferTest, CellsOutsideTheGridAreIgnored) {
    fb.clear(black);
    draw(0, 79, u8"AB", white);  // B would be column 80
    draw(24, 0, u8"A", white);
    draw(-1, 0, u8"A", white);
    fb.drawRun(3, -1, cellsOf("AB", white), black);  // A would be column -1
    EXPECT_LT(countPixels(0, 79, 1, black), 8 * 16);
    EXPECT_LT(countPixels(3, 0, 1, black), 8 * 16);
    EXPECT_EQ(countPixels(3, 1, 1, black), 8 * 16);
}

TEST_F(FramebufferTest, ScrollUpMovesTheDisplayAndShowsThePlaneInTheLastRow) {
    fb.clear(darkGreen);
    draw(1, 0, u8"問題", white);
    draw(23, 0, u8"X", white);
    const std::vector<Rgb> text = cellPixels(1, 0, 4);
    const std::vector<Rgb> x = cellPixels(23, 0);
    fb.scrollUp();
    EXPECT_EQ(cellPixels(0, 0, 4), text);
    EXPECT_EQ(countPixels(1, 0, 4, darkGreen), 4 * 8 * 16);
    EXPECT_EQ(cellPixels(22, 0), x);
    EXPECT_EQ(countPixels(23, 0, 80, darkGreen), 80 * 8 * 16);
}

// Many scrolls in a row, mixed with runs, a paint, clears and reads of the whole image:
// after each scroll the image is the one before it moved up by a row of cells with the
// plane in the last row, and the image read as a block is the image read pixel by pixel.
TEST_F(FramebufferTest, ScrollingManyTimesKeepsEveryScreenAsDrawn) {
    const auto shown = [this] {
        std::vector<Rgb> pixels;
        for (int y = 0; y < fb.height(); ++y) {
            for (int x = 0; x < fb.width(); ++x)
                pixels.push_back(fb.displayPixel(x, y));
        }
        return pixels;
    };
    const auto rowPixels = static_cast<std::ptrdiff_t>(fb.width() * 16);
    fb.clear(darkGreen);
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        draw(23, step % 70, u8"問題" + std::u8string(1, static_cast<char8_t>(u8'A' + step % 26)),
             white);
        draw(step % 24, 60, u8"○×", red, step % 2 == 0, black);
        if (step == 12) {
            ASSERT_TRUE(fb.paint(639, 200, blue));  // the plane is now settled
        }
        if (step == 30) fb.clear(black);  // and owed again
        const std::vector<Rgb> before = shown();
        fb.scrollUp();
        const std::vector<Rgb> after = shown();
        ASSERT_TRUE(std::equal(after.begin(), after.end() - rowPixels, before.begin() + rowPixels));
        for (int y = 23 * 16; y < fb.height(); ++y) {
            for (int x = 0; x < fb.width(); ++x)
                ASSERT_EQ(fb.displayPixel(x, y), fb.planePixel(x, y)) << x << "," << y;
        }
        if (step % 7 == 6) {
            const Pixel* block = fb.displayPixels();
            for (std::size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(toRgb(block[i]), after[i]) << i;
        }
    }
}

TEST_F(FramebufferTest, PaintFillsTheWholeUniformScreenAndOverText) {
    fb.clear(black);
    draw(10, 20, u8"正解 ○×", white);
    draw(11, 0, u8"REVERSE", red, true, black);
    ASSERT_TRUE(fb.paint(0, 0, darkGreen));
    expectUniform(darkGreen);
    // Again: the point already has the colour, nothing changes.
    fb.clearDamage();
    ASSERT_TRUE(fb.paint(0, 0, darkGreen));
    EXPECT_TRUE(fb.damage().empty());
    expectUniform(darkGreen);
    // Drawing the text again shows it over the painted plane.
    draw(10, 20, u8"正解", white);
    EXPECT_GT(countPixels(10, 20, 4, white), 10);
    EXPECT_EQ(countPixels(10, 19, 1, darkGreen), 8 * 16);
}

TEST_F(FramebufferTest, PaintOnTheDisplayIsBoundedByDisplayedPixelsOfThePaintColour) {
    fb.clear(black);
    // A wall of reverse spaces in blue, the paint colour, across the display only.
    for (int row = 0; row < 24; ++row)
        draw(row, 40, u8" ", blue, true, black);
    ASSERT_TRUE(fb.paint(5, 5, blue));
    EXPECT_EQ(fb.displayPixel(0, 0), blue);
    EXPECT_EQ(fb.displayPixel(319, 383), blue);
    EXPECT_EQ(fb.displayPixel(328, 0), black);  // behind the wall
    EXPECT_EQ(fb.displayPixel(639, 383), black);
    EXPECT_EQ(fb.planePixel(639, 383), blue);  // the plane has no wall
}

TEST_F(FramebufferTest, PaintReachesEveryPixelOfAWindingArea) {
    fb.clear(black);
    // Walls of blue rows open at alternate ends make one long snake of black.
    for (int row = 1; row < 24; row += 2) {
        const int column = (row / 2) % 2 == 0 ? 0 : 1;
        std::string wall(79, ' ');
        fb.drawRun(row, column, cellsOf(wall, blue, true), black);
    }
    ASSERT_TRUE(fb.paint(639, 0, blue));
    expectUniform(blue);
}

TEST_F(FramebufferTest, APointOutsideTheImagePaintsNothing) {
    fb.clear(black);
    EXPECT_TRUE(fb.paint(640, 0, blue));
    EXPECT_TRUE(fb.paint(0, -1, blue));
    expectUniform(black);
}

TEST_F(FramebufferTest, DamageListsWhatChanged) {
    fb.clear(black);
    fb.clearDamage();
    draw(2, 3, u8"AB", white);
    ASSERT_EQ(fb.damage().size(), 1u);
    EXPECT_EQ(fb.damage()[0], (PixelRect{24, 32, 16, 16}));
    fb.scrollUp();
    EXPECT_EQ(fb.damage().back(), (PixelRect{0, 0, 640, 384}));
    fb.clearDamage();
    for (int i = 0; i < 200; ++i)
        draw(i % 24, i % 80, u8"x", white);
    ASSERT_EQ(fb.damage().size(), 1u);  // collapsed into the whole image
    EXPECT_EQ(fb.damage()[0], (PixelRect{0, 0, 640, 384}));
}

}  // namespace
}  // namespace pekemaru::platform

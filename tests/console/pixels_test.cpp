#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "console/console.h"
#include "console_fixture.h"
#include "platform/headless/backend.h"

namespace pekemaru::testing {
namespace {

using platform::HeadlessPlatform;
using platform::Rgb;
using std::nullopt;

constexpr Rgb black{0, 0, 0};
constexpr Rgb darkGreen{0, 128, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb white{255, 255, 255};

// A console on the headless backend, to look at the pixels it shows.
class ConsolePixels : public ::testing::Test {
  protected:
    HeadlessPlatform platform;
    Console console{platform};

    void SetUp() override { console.open(); }

    int width() const { return platform.framebuffer().width(); }
    int height() const { return platform.framebuffer().height(); }

    std::vector<platform::Pixel> displayed() const {
        const platform::Pixel* pixels = platform.framebuffer().displayPixels();
        return {pixels, pixels + width() * height()};
    }

    // How many pixels of the display (or of the plane) are not `color`.
    int pixelsOtherThan(Rgb color, bool plane = false) const {
        int count = 0;
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if ((plane ? platform.planePixel(x, y) : platform.pixel(x, y)) != color) ++count;
            }
        }
        return count;
    }

    // The pixels of one cell that have `color`.
    int cellPixelsOf(int column, int row, Rgb color) const {
        const platform::CellSize cell = platform.cellSize();
        int count = 0;
        for (int y = row * cell.height; y < (row + 1) * cell.height; ++y) {
            for (int x = column * cell.width; x < (column + 1) * cell.width; ++x) {
                if (platform.pixel(x, y) == color) ++count;
            }
        }
        return count;
    }
};

TEST_F(ConsolePixels, AClearFillsTheWholeClientAreaWithThePlaneColour) {
    struct Case {
        int background;
        Rgb shown;
    };
    for (const Case& c : {Case{8, darkGreen}, Case{2, {0, 0, 128}}, Case{0, black}}) {
        SCOPED_TRACE(c.background);
        console.writeText("some text");
        console.setColor(7, c.background, nullopt);
        console.clear();
        EXPECT_EQ(pixelsOtherThan(c.shown), 0);
        EXPECT_EQ(pixelsOtherThan(c.shown, true), 0);
    }
}

TEST_F(ConsolePixels, TextColour2DrawsRedGlyphsOverTheBackground) {
    console.setColor(2, nullopt, nullopt);
    console.writeText("W");
    EXPECT_GT(cellPixelsOf(0, 0, red), 0);
    // On black, every pixel of the cell is red ink of some coverage.
    const platform::CellSize cell = platform.cellSize();
    for (int y = 0; y < cell.height; ++y) {
        for (int x = 0; x < cell.width; ++x) {
            const Rgb p = platform.pixel(x, y);
            EXPECT_EQ(p.g, 0);
            EXPECT_EQ(p.b, 0);
        }
    }
    EXPECT_EQ(cellPixelsOf(1, 0, black), cell.width * cell.height);
}

TEST_F(ConsolePixels, AReverseCellIsFilledWithTheTextColour) {
    console.setColor(10, 8, nullopt);
    console.writeText(" ");
    const platform::CellSize cell = platform.cellSize();
    EXPECT_EQ(cellPixelsOf(0, 0, red), cell.width * cell.height);
}

TEST_F(ConsolePixels, PaintOnTheBlackScreenTurnsEverythingDarkGreenOnce) {
    console.paint(0, 0, 8, false);
    EXPECT_EQ(pixelsOtherThan(darkGreen), 0);
    EXPECT_EQ(pixelsOtherThan(darkGreen, true), 0);

    const auto before = displayed();
    console.paint(0, 0, 8, false);
    EXPECT_EQ(displayed(), before);
    EXPECT_EQ(raisedBy([&] { console.paint(0, 0, 16, false); }), 5);
    EXPECT_EQ(displayed(), before);

    // A clear still fills with the background, not with the paint colour.
    console.clear();
    EXPECT_EQ(pixelsOtherThan(black), 0);
}

TEST_F(ConsolePixels, ARepaintRestoresTheTextAPaintCovered) {
    console.setColor(7, 8, nullopt);
    console.clear();
    console.writeText("ABC\r\n\x96\xe2\x91\xe8");
    const auto shown = displayed();
    ASSERT_GT(cellPixelsOf(0, 0, white), 0);

    // Covering and uncovering: the same image again.
    console.repaint();
    EXPECT_EQ(displayed(), shown);

    // A paint in another colour floods the glyphs too, until the next repaint.
    console.paint(0, 0, 9, false);
    EXPECT_EQ(cellPixelsOf(0, 0, white), 0);
    console.paint(0, 0, 8, false);
    EXPECT_EQ(pixelsOtherThan(darkGreen), 0);
    console.repaint();
    EXPECT_EQ(displayed(), shown);
}

}  // namespace
}  // namespace pekemaru::testing

// What the web backend sends, drawn as the page draws it, gives the pixels that the same
// drawing calls give on the headless backend (the window's composition): only changes
// are sent, trimmed to whole characters, runs merged; and the whole screen sent again
// gives them too.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/headless/backend.h"
#include "platform/web/shown_screen.h"
#include "support/web_screen.h"

namespace pekemaru::testing {
namespace {

using platform::DisplayCell;
using platform::HeadlessPlatform;
using platform::Outbox;
using platform::Rgb;
using platform::ShownScreen;

constexpr Rgb white{255, 255, 255};
constexpr Rgb yellow{255, 255, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb green{0, 128, 0};
constexpr Rgb blue{0, 0, 255};

// One drawing call, made on the headless backend or on the web backend's screen.
struct Draw {
    // Both functions must make the same call with the same arguments, or the comparison means
    // nothing. The second also takes the outbox that collects the messages for the page.
    std::function<void(platform::Platform&)> onPlatform;
    std::function<void(ShownScreen&, Outbox&)> onScreen;
};

// One cell per byte, not per character, so "○×正解" takes eight cells. The cast keeps bytes from
// 0x80 up from turning negative where char is signed.
std::vector<DisplayCell> cellsOf(std::string_view bytes, Rgb ink, bool reverse = false) {
    std::vector<DisplayCell> cells;
    for (const char c : bytes)
        cells.push_back({static_cast<std::uint8_t>(c), ink, reverse});
    return cells;
}

Draw text(int row, int column, std::string bytes, Rgb ink, bool reverse = false,
          Rgb reverseGlyph = {}) {
    // The arguments are captured by value because the functions run later, from the case table,
    // when this call's parameters are gone.
    return {[=](platform::Platform& p) {
                p.drawRun(row, column, cellsOf(bytes, ink, reverse), reverseGlyph);
            },
            [=](ShownScreen& s, Outbox& out) {
                s.drawRun(row, column, cellsOf(bytes, ink, reverse), reverseGlyph, out);
            }};
}
Draw clear(Rgb color) {
    return {[=](platform::Platform& p) { p.clear(color); },
            [=](ShownScreen& s, Outbox& out) { s.clear(color, out); }};
}
Draw scroll() {
    return {[](platform::Platform& p) { p.scrollUp(); },
            [](ShownScreen& s, Outbox& out) { s.scrollUp(out); }};
}
Draw paint(int x, int y, Rgb color) {
    return {[=](platform::Platform& p) { p.paint(x, y, color); },
            [=](ShownScreen& s, Outbox& out) { s.paint(x, y, color, out); }};
}

// Draws decoded messages on a headless backend, as the page draws them on its canvas.
class Canvas final : public GameMessageHandler {
  public:
    // Keeps only a reference, so the display must outlive the canvas.
    explicit Canvas(HeadlessPlatform& target) : target_(target) {}
    void cells(int row, int column, std::span<const DisplayCell> cells, Rgb reverseGlyph) override {
        target_.drawRun(row, column, cells, reverseGlyph);
    }
    void clear(Rgb color) override { target_.clear(color); }
    void scroll() override { target_.scrollUp(); }
    void paint(int x, int y, Rgb color) override { target_.paint(x, y, color); }
    // Caret and line input messages are accepted, so decoding goes on, but they draw nothing here
    // and the pixel comparison does not cover them.
    void caret(bool, int, int) override {}
    void lineInput(bool) override {}

  private:
    HeadlessPlatform& target_;
};

// The first pixel where two displays differ, for the failure message; empty when none.
std::string firstDifference(const HeadlessPlatform& a, const HeadlessPlatform& b) {
    // 640 by 384 pixels are 80 columns of 8 by 24 rows of 16. The cell is given as column, then
    // row: pixel (85, 50) is in cell (10, 3).
    for (int y = 0; y < 384; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (!(a.pixel(x, y) == b.pixel(x, y)))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") in cell (" +
                       std::to_string(x / 8) + ", " + std::to_string(y / 16) + ")";
        }
    }
    return {};
}

// A sequence of drawing calls that starts on a new screen; the label names the case in failure
// messages.
struct ScreenCase {
    const char* label;
    std::vector<Draw> draws;
    bool resendExact = true;  // after a paint the resend keeps cells, not the fill's pixels
};

// Makes each call twice, directly on one headless display and through ShownScreen, whose messages
// are decoded onto a second display; the two must then match pixel for pixel. A third display, fed
// only by writeWhole, checks sending the screen again.
TEST(ShownScreen, WhatIsSentDrawsWhatTheDrawingCallsDraw) {
    // Four glyphs of two bytes each. Drawn at column 10 they cover columns 10 to 17, so the "x" at
    // 11 hits the second half of the first glyph and a run from 13 begins on the second half of
    // the next. At column 79 only the first byte of the text is still on the screen.
    const std::string maru = platform::cp932(u8"○×正解");
    const std::vector<ScreenCase> cases{
        {"one character changed in a line",
         {clear(green), text(3, 10, "QUESTION 1 OF 15", white),
          text(3, 10, "QUESTION 2 OF 15", white)}},
        {"the same line again sends nothing new",
         {text(3, 10, "abc", white), text(3, 10, "abc", white)}},
        {"a double-byte glyph half overwritten",
         {clear(green), text(5, 10, maru, yellow), text(5, 11, "x", red)}},
        {"a run that starts on the second half of a glyph",
         {clear(green), text(5, 10, maru, yellow), text(5, 13, maru, white)}},
        {"a changed second byte widens to its whole glyph",
         {clear(green), text(5, 10, maru, yellow),
          text(5, 10, platform::cp932(u8"○〇正解"), yellow)}},
        {"a lone lead byte ends a run beside the next one",
         {clear(green), text(7, 0, "ab\x82", white), text(7, 3, "\xa0z", white)}},
        {"a pair that does not decode keeps its ASCII byte",
         {clear(green), text(8, 0, "\x81\x20x\x85\x40y", white)}},
        {"reverse cells of two glyph colours in one row",
         {clear(green), text(9, 2, " 1 ", white, true, green),
          text(9, 6, " 2 ", yellow, true, blue), text(9, 3, "7", white, true, green)}},
        {"blanks of another ink between words",
         {clear(green), text(10, 0, "one  two", white), text(10, 0, "one", red),
          text(10, 3, "  ", blue)}},
        {"scrolled, then a new last row",
         {clear(blue), text(22, 0, "row 22", white), text(23, 0, "row 23", yellow), scroll(),
          text(23, 0, "new", white)}},
        {"painted over text",
         {clear(blue), text(11, 30, "HIT ANY KEY", white), paint(0, 0, green)}},
        {"painted bounded by glyphs of the colour",
         {clear(blue), text(11, 30, platform::cp932(u8"□□"), green), paint(0, 0, green),
          text(12, 30, "after", white)},
         false},
        {"a run past the last column",
         {clear(green), text(0, 76, "abcdefgh", white), text(1, 79, maru, white)}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.label);
        // New displays, screen and outbox for each case, so nothing drawn or remembered by one
        // case can hide a change in the next.
        HeadlessPlatform direct;
        HeadlessPlatform page;
        ShownScreen screen;
        Outbox out;
        Canvas canvas(page);
        std::size_t messages = 0;
        for (const Draw& d : c.draws) {
            d.onPlatform(direct);
            d.onScreen(screen, out);
            // The outbox is emptied after each call, so the page has drawn the result of one call
            // before the next is made, and the messages are counted over the whole case.
            for (const std::string& m : out.take()) {
                ASSERT_TRUE(decodeGameMessage(m, canvas)) << "message of type " << int(m[0]);
                ++messages;
            }
        }
        direct.present();
        page.present();
        EXPECT_EQ(firstDifference(direct, page), "");
        // The check is picked by its label, so the two strings must change together. The one
        // message is from the first drawing; the repeat must add none.
        if (std::string(c.label) == "the same line again sends nothing new") {
            EXPECT_EQ(messages, 1u);
        }

        HeadlessPlatform again;
        Canvas resent(again);
        // This display has seen none of the earlier messages, so whatever it shows must come from
        // the state that ShownScreen keeps itself.
        screen.writeWhole(out);
        for (const std::string& m : out.take())
            ASSERT_TRUE(decodeGameMessage(m, resent));
        again.present();
        if (c.resendExact) {
            // Where an exact copy is not expected, only the text of the rows is compared, which
            // leaves the colours of that resend unchecked.
            EXPECT_EQ(firstDifference(direct, again), "") << "the whole screen sent again";
        } else {
            // The glyphs of the paint's colour that bounded the fill are kept.
            for (int row = 0; row < 24; ++row)
                EXPECT_EQ(again.rowText(row), direct.rowText(row)) << "row " << row;
        }
    }
}

}  // namespace
}  // namespace pekemaru::testing

/*
 * Drives a Console through opening, cursor moves, colour changes, clearing, repainting and
 * closing, and compares two things: the state the console reports and the calls that reached the
 * recording platform. Tests on ConsoleTest start with an open console and an empty record; the
 * opening and closing tests build their own, because those steps are what they check.
 * platform.forget() marks the point from which drawing counts, so its place within a test matters.
 * Errors are read as numbers through raisedBy, with 0 for none.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "console_fixture.h"

namespace pekemaru::testing {
namespace {

using std::nullopt;
using Rgb = platform::Rgb;

// The plane colours that numbers 0 and 8 resolve to.
constexpr Rgb black{0, 0, 0};
constexpr Rgb darkGreen{0, 128, 0};

TEST(ConsoleOpen, StartsWithABlackEmptyScreenAndDefaults) {
    RecordingPlatform platform;
    Console console(platform);
    EXPECT_FALSE(console.isOpen());
    console.open();

    EXPECT_TRUE(console.isOpen());
    EXPECT_EQ(console.cursor().column, 0);
    EXPECT_EQ(console.cursor().row, 0);
    EXPECT_FALSE(console.caretOn());
    EXPECT_EQ(console.colors().text, 7);
    EXPECT_EQ(console.colors().background, 0);
    EXPECT_EQ(console.colors().graphics, 15);
    EXPECT_EQ(console.colors().mode, ColorMode::Normal);
    for (const TextRow& row : console.text()) {
        // A blank cell still has a colour and a mode, so the whole cell is compared and not just
        // its byte.
        for (const TextCell& cell : row)
            EXPECT_EQ(cell, (TextCell{' ', 7, ColorMode::Normal}));
    }
    ASSERT_EQ(platform.clears.size(), 1u);
    EXPECT_EQ(platform.clears[0], black);
    // Opening may present more than once; only the single clear is fixed.
    EXPECT_GE(platform.presents, 1);
}

using ConsoleLocate = ConsoleTest;

// An omitted argument keeps its current value. The three are checked together before one is
// stored, so an error leaves the column, the row and the caret as they were.
TEST_F(ConsoleLocate, AcceptsTheGridAndRejectsAnythingOutsideWithoutChange) {
    struct Case {
        std::optional<int> column, row, cursorSwitch;
        ErrorNumber error;
        int expectColumn, expectRow;
        bool expectCaret;
    };
    // Every case starts at (10, 5) with the caret off.
    const Case cases[] = {
        {79, 23, nullopt, 0, 79, 23, false},
        {0, 0, 1, 0, 0, 0, true},
        {nullopt, 7, nullopt, 0, 10, 7, false},
        {3, nullopt, nullopt, 0, 3, 5, false},
        {80, 0, nullopt, 5, 10, 5, false},
        {0, 24, nullopt, 5, 10, 5, false},
        {-1, 0, nullopt, 5, 10, 5, false},
        {0, -1, nullopt, 5, 10, 5, false},
        {1, 1, 2, 5, 10, 5, false},
        {1, 30, 1, 5, 10, 5, false},  // a bad row stops a good switch too
        {99, 99, 9, 5, 10, 5, false},
    };
    for (const Case& c : cases) {
        // In the trace, -99 stands for an omitted argument.
        SCOPED_TRACE(::testing::Message() << c.column.value_or(-99) << "," << c.row.value_or(-99)
                                          << "," << c.cursorSwitch.value_or(-99));
        // Puts the cursor and caret back, since an accepted case before this one has moved them.
        console.locate(10, 5, 0);
        EXPECT_EQ(raisedBy([&] { console.locate(c.column, c.row, c.cursorSwitch); }), c.error);
        expectCursor(c.expectColumn, c.expectRow);
        EXPECT_EQ(console.caretOn(), c.expectCaret);
    }
}

TEST_F(ConsoleLocate, CaretFollowsTheCursorAndIsHiddenWhileTextIsDrawn) {
    console.locate(3, 4, 1);
    ASSERT_FALSE(platform.carets.empty());
    EXPECT_TRUE(platform.carets.back().visible);
    EXPECT_EQ(platform.carets.back().column, 3);
    EXPECT_EQ(platform.carets.back().row, 4);

    // at() passes no switch, so the caret that was turned on above has to stay on and move along.
    at(1, 4);
    EXPECT_TRUE(console.caretOn()) << "a locate without a switch keeps the caret";
    EXPECT_TRUE(platform.carets.back().visible);
    EXPECT_EQ(platform.carets.back().column, 1);

    at(3, 4);
    platform.forget();
    console.writeText("AB");
    // One write gives two caret calls: hidden before the drawing, then shown behind the text, at
    // column 3 + 2 = 5.
    ASSERT_EQ(platform.carets.size(), 2u);
    EXPECT_FALSE(platform.carets[0].visible);
    EXPECT_TRUE(platform.carets[1].visible);
    EXPECT_EQ(platform.carets[1].column, 5);
    EXPECT_EQ(platform.carets[1].row, 4);

    console.locate(nullopt, nullopt, 0);
    EXPECT_FALSE(platform.carets.back().visible);
    platform.forget();
    console.writeText("CD");
    EXPECT_TRUE(platform.carets.empty()) << "a switched-off caret is left alone";
}

using ConsoleColors = ConsoleTest;

TEST_F(ConsoleColors, ResolveThroughTheirTables) {
    struct Case {
        int text, background, graphics;
        ColorMode mode;
        Rgb textRgb, backgroundRgb, graphicsRgb;
    };
    // Text numbers use another table than background and graphics numbers: 2 is red as text but
    // dark blue on the plane. Text 10 gives the same red as 2 and 15 the same white as 7, but in
    // reverse mode.
    const Case cases[] = {
        {2, 2, 2, ColorMode::Normal, {255, 0, 0}, {0, 0, 128}, {0, 0, 128}},
        {7, 8, 8, ColorMode::Normal, {255, 255, 255}, darkGreen, darkGreen},
        {10, 0, 15, ColorMode::Reverse, {255, 0, 0}, black, {255, 255, 255}},
        {15, 14, 1, ColorMode::Reverse, {255, 255, 255}, {192, 192, 192}, {128, 128, 128}},
        {0, 15, 0, ColorMode::Normal, black, {255, 255, 255}, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << "," << c.background << "," << c.graphics);
        console.setColor(c.text, c.background, c.graphics);
        const ColorState& colors = console.colors();
        EXPECT_EQ(colors.text, c.text);
        EXPECT_EQ(colors.mode, c.mode);
        EXPECT_EQ(colors.textRgb, c.textRgb);
        EXPECT_EQ(colors.background, c.background);
        EXPECT_EQ(colors.backgroundRgb, c.backgroundRgb);
        EXPECT_EQ(colors.graphics, c.graphics);
        EXPECT_EQ(colors.graphicsRgb, c.graphicsRgb);
    }
}

TEST_F(ConsoleColors, ANumberOutsideTheTablesRaises5AndChangesNothing) {
    console.setColor(2, 8, 3);
    // This has to be a copy. A reference to the console's colours would change along with them,
    // and the comparisons below could not fail.
    const ColorState before = console.colors();
    struct Case {
        std::optional<int> text, background, graphics;
    };
    // In {4, 16} and {4, 9, 99} valid numbers come before the bad one. They must not be applied
    // either, so all are checked before the first is stored.
    const Case cases[] = {{16, nullopt, nullopt},
                          {nullopt, 16, nullopt},
                          {nullopt, nullopt, 16},
                          {4, 16, nullopt},
                          {4, 9, 99},
                          {-1, nullopt, nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.text.value_or(-99) << "," << c.background.value_or(-99) << ","
                     << c.graphics.value_or(-99));
        EXPECT_EQ(raisedBy([&] { console.setColor(c.text, c.background, c.graphics); }), 5);
        EXPECT_EQ(console.colors().text, before.text);
        EXPECT_EQ(console.colors().background, before.background);
        EXPECT_EQ(console.colors().graphics, before.graphics);
        // The resolved colour must stay in step with its number.
        EXPECT_EQ(console.colors().textRgb, before.textRgb);
    }
}

TEST_F(ConsoleColors, ABackgroundTakesEffectAtTheNextClear) {
    // Setting a background draws nothing by itself; the pixels change only when clear() fills the
    // plane.
    console.setColor(7, 8, nullopt);
    EXPECT_TRUE(platform.clears.empty());
    EXPECT_TRUE(platform.runs.empty());
    console.clear();
    ASSERT_EQ(platform.clears.size(), 1u);
    EXPECT_EQ(platform.clears[0], darkGreen);
}

using ConsoleClear = ConsoleTest;

TEST_F(ConsoleClear, EmptiesTheGridInTheCurrentColourAndHomesTheCursor) {
    console.writeText("hello\r\nworld");
    // Text colour 12 is a reverse one, so the blanks left by the clear must take on both its
    // number and its mode.
    console.setColor(12, 2, nullopt);
    // Drops the runs and presents of the writeText above, so that the counts below belong to the
    // clear alone.
    platform.forget();
    console.clear();

    expectCursor(0, 0);
    for (const TextRow& row : console.text()) {
        for (const TextCell& cell : row)
            EXPECT_EQ(cell, (TextCell{' ', 12, ColorMode::Reverse}));
    }
    ASSERT_EQ(platform.clears.size(), 1u);
    EXPECT_EQ(platform.clears[0], (Rgb{0, 0, 128}));
    EXPECT_EQ(platform.presents, 1);
}

using ConsoleRepaint = ConsoleTest;

// Two rows are written in different colours before the record is emptied, so what the repaint
// draws can come only from the stored cells.
TEST_F(ConsoleRepaint, RedrawsEveryRowFromTheTextPlaneInOneRunEach) {
    console.setColor(2, 8, nullopt);
    console.writeText("AB");
    console.setColor(13, nullopt, nullopt);
    // The last row gets one two-byte character in a reverse colour, which takes two cells.
    at(0, 23);
    console.writeText("\x82\xa0");
    platform.forget();

    console.repaint();
    // One run for each of the 24 rows, from top to bottom, each starting at column 0 and 80 cells
    // long, blanks included.
    ASSERT_EQ(platform.runs.size(), 24u);
    for (int r = 0; r < 24; ++r) {
        EXPECT_EQ(platform.runs[static_cast<std::size_t>(r)].row, r);
        EXPECT_EQ(platform.runs[static_cast<std::size_t>(r)].column, 0);
        EXPECT_EQ(platform.runs[static_cast<std::size_t>(r)].cells.size(), 80u);
    }
    const auto& top = platform.runs[0];
    EXPECT_EQ(top.bytes.substr(0, 3), "AB ");
    // Still red, although the current text colour is now 13: the ink comes from the colour kept in
    // the cell.
    EXPECT_EQ(top.cells[0].ink, (Rgb{255, 0, 0}));
    EXPECT_FALSE(top.cells[0].reverse);
    const auto& bottom = platform.runs[23];
    EXPECT_EQ(bottom.bytes.substr(0, 2), "\x82\xa0");
    EXPECT_EQ(bottom.cells[0].ink, (Rgb{0, 255, 255}));
    EXPECT_TRUE(bottom.cells[0].reverse);
    // Glyphs in reverse cells are drawn in the background set last, number 8, even though the
    // plane was last cleared in black.
    EXPECT_EQ(bottom.reverseGlyph, darkGreen);
    EXPECT_EQ(platform.presents, 1);
}

TEST(ConsoleClosed, EveryOperationRaises1000) {
    RecordingPlatform platform;
    Console console(platform);
    console.open();
    console.close();
    // Closing twice is allowed, and the second call must not close the window again.
    console.close();
    EXPECT_FALSE(console.isOpen());
    EXPECT_EQ(platform.windowCloses, 1);

    // The names appear in the trace and tell which operation failed to raise.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"clear", [&] { console.clear(); }},
        {"setColor", [&] { console.setColor(7, nullopt, nullopt); }},
        {"locate", [&] { console.locate(0, 0, nullopt); }},
        {"setCaret", [&] { console.setCaret(true); }},
        {"beginPrint", [&] { console.beginPrint(); }},
        {"printText", [&] { console.printText("A", ItemSeparator::EndLine); }},
        {"printNumber",
         [&] { console.printNumber(1, NumberKind::Single, ItemSeparator::EndLine); }},
        {"writeText", [&] { console.writeText("A"); }},
        {"paint", [&] { console.paint(0, 0, 8, false); }},
    };
    // Forgets what opening and closing drew, so the checks at the end see only what the rejected
    // operations did.
    platform.forget();
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(raisedBy(operation), 1000);
    }
    EXPECT_TRUE(platform.runs.empty());
    EXPECT_TRUE(platform.clears.empty());
    EXPECT_TRUE(platform.fills.empty());
}

}  // namespace
}  // namespace pekemaru::testing

/*
 * Prints text and numbers through the console and checks where they land on the 80-column grid,
 * where the cursor ends up and which colours the cells keep. An item is placed by its whole
 * length: if it does not fit behind the cursor it starts a new row, and the separator then decides
 * how the cursor moves on. Most checks read rows through row(), which cuts trailing spaces, so
 * spaces at the end of an item show only in the cursor position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console_fixture.h"

namespace pekemaru::testing {
namespace {

using std::nullopt;

using ConsolePrinting = ConsoleTest;

// An item that fills a row up to column 80 already moves the cursor to the next row. A line end
// after it moves down once more, which is why the full row on row 5 ends on row 7.
TEST_F(ConsolePrinting, ItemsArePlacedByTheirLengthAgainstTheLineWidth) {
    struct Case {
        const char* name;
        int column;
        std::string text;
        ItemSeparator separator;
        int itemColumn, itemRow;  // where the item's first byte lands
        int cursorColumn, cursorRow;
    };
    const std::string ten(10, 'x');
    const std::string eighty(80, 'y');
    // Every case starts on row 5.
    const Case cases[] = {
        {"empty print statement", 5, "", ItemSeparator::EndLine, 5, 5, 0, 6},
        {"fits behind the cursor", 3, ten, ItemSeparator::Adjacent, 3, 5, 13, 5},
        {"does not fit at 75", 75, ten, ItemSeparator::Adjacent, 0, 6, 10, 6},
        {"ends exactly at the edge", 70, ten, ItemSeparator::Adjacent, 70, 5, 0, 6},
        {"full row then a line end", 0, eighty, ItemSeparator::EndLine, 0, 5, 0, 7},
        {"longer than a row wraps", 0, eighty + ten, ItemSeparator::Adjacent, 0, 5, 10, 6},
        {"longer than a row from 40", 40, eighty + ten, ItemSeparator::Adjacent, 0, 6, 10, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        at(c.column, 5);
        console.beginPrint();
        console.printText(c.text, c.separator);
        // An empty item has no first byte to look for; only its cursor move is checked.
        if (!c.text.empty()) {
            EXPECT_EQ(row(c.itemRow).substr(static_cast<std::size_t>(c.itemColumn), 10),
                      c.text.substr(0, 10));
        }
        expectCursor(c.cursorColumn, c.cursorRow);
    }
}

TEST_F(ConsolePrinting, AFullRowFollowedByALineEndLeavesAnEmptyRow) {
    console.printText(std::string(80, 'y'), ItemSeparator::EndLine);
    // The first print ends on row 2: the full row moves the cursor to row 1 and the line end to
    // row 2.
    console.printText("z", ItemSeparator::EndLine);
    EXPECT_EQ(row(0), std::string(80, 'y'));
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(2), "z");
}

TEST_F(ConsolePrinting, NextZoneMovesToTheNextFourteenColumnZone) {
    struct Case {
        int column;
        std::string text;
        int cursorColumn, cursorRow;  // starting on row 5
    };
    // Zones start at columns 0, 14, 28, 42 and 56. After "A" at 42 the next start, 56, leaves 24
    // columns and is used; after "A" at 56 it would be 70, which leaves only 10, so the cursor
    // goes to a new row.
    const Case cases[] = {
        {0, "AB", 14, 5},
        {14, "ABC", 28, 5},
        {0, "", 14, 5},
        {13, "A", 28, 5},                   // an item ending on a zone start goes on to the next
        {42, "A", 56, 5},                   // the last zone that leaves a whole zone behind it
        {56, "A", 0, 6},                    // behind 70 fewer than 14 columns would remain
        {75, std::string(10, 'x'), 14, 6},  // moved to a new row: zones of that row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << " '" << c.text << "'");
        console.clear();
        at(c.column, 5);
        console.printText(c.text, ItemSeparator::NextZone);
        expectCursor(c.cursorColumn, c.cursorRow);
    }
}

TEST_F(ConsolePrinting, TabsExpandToMultiplesOfEight) {
    struct Case {
        int column;
        std::string text;
        int row;
        std::string expectedRow;
    };
    // A tab fills up to the next multiple of 8 on the screen row, not within the item: 7 spaces
    // after an "A" at column 0, 5 from column 3.
    const Case cases[] = {
        {0, "A\tB", 5, "A       B"},
        {3, "\tX", 5, "   " + std::string(5, ' ') + "X"},
        {0, "\t\t", 5, ""},
        // From 70 the expanded item reaches the line width, so its stops count from 0:
        // eight spaces, and the item no longer fits and starts the next row.
        {70, "\tABCDEFGHI", 6, std::string(8, ' ') + "ABCDEFGHI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.column << " '" << c.text << "'");
        console.clear();
        at(c.column, 5);
        console.printText(c.text, ItemSeparator::Adjacent);
        EXPECT_EQ(row(c.row), c.expectedRow);
    }
    console.clear();
    // row() cannot tell two tabs from an empty row, so the cursor shows that they advanced 2 x 8
    // columns.
    console.printText("\t\t", ItemSeparator::Adjacent);
    expectCursor(16, 0);
}

TEST_F(ConsolePrinting, NumbersPrintWithTheirSignPositionAndOneSpace) {
    struct Case {
        double value;
        NumberKind kind;
        std::string shown;
    };
    const Case cases[] = {
        {0, NumberKind::Single, " 0 "},
        {7, NumberKind::Int16, " 7 "},
        {-3, NumberKind::Single, "-3 "},
        {12.5, NumberKind::Double, " 12.5 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        console.clear();
        console.printNumber(c.value, c.kind, ItemSeparator::Adjacent);
        // row() has cut the closing space, so it is taken off the expected text too. The cursor
        // check below still counts it: " 12.5 " ends at column 6.
        EXPECT_EQ(row(0), c.shown.substr(0, c.shown.size() - 1));
        expectCursor(static_cast<int>(c.shown.size()), 0);
    }
}

TEST_F(ConsolePrinting, TextAndNumberOnOneRow) {
    console.beginPrint();
    console.printText("\x96\xe2\x91\xe8", ItemSeparator::Adjacent);  // 問題
    console.printNumber(3, NumberKind::Single, ItemSeparator::EndLine);
    // The two characters take two bytes each, columns 0 to 3. Column 4 is the number's sign
    // position and column 5 its digit.
    EXPECT_EQ(row(0), "\x96\xe2\x91\xe8 3");
    EXPECT_EQ(console.text()[0][6].byte, ' ');
    expectCursor(0, 1);
}

TEST_F(ConsolePrinting, ANumberThatCannotBeConvertedRaises6AndPrintsNothing) {
    for (double value : {std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(raisedBy([&] {
                      console.printNumber(value, NumberKind::Double, ItemSeparator::EndLine);
                  }),
                  6);
        // The line end is not carried out either: the number is converted before anything moves.
        expectCursor(0, 0);
        EXPECT_TRUE(platform.runs.empty());
    }
}

TEST_F(ConsolePrinting, PrintedCellsTakeTheCurrentColourAndMode) {
    console.setColor(2, nullopt, nullopt);
    console.printText("A", ItemSeparator::Adjacent);
    console.setColor(13, nullopt, nullopt);
    console.printText("B", ItemSeparator::Adjacent);
    // Changing the colour affects only what is printed afterwards; the "A" keeps number 2.
    EXPECT_EQ(console.text()[0][0], (TextCell{'A', 2, ColorMode::Normal}));
    EXPECT_EQ(console.text()[0][1], (TextCell{'B', 13, ColorMode::Reverse}));
    // Each print draws a run of its own, holding the ink that was current at that time.
    ASSERT_EQ(platform.runs.size(), 2u);
    EXPECT_EQ(platform.runs[0].cells[0].ink, (platform::Rgb{255, 0, 0}));
    EXPECT_FALSE(platform.runs[0].cells[0].reverse);
    EXPECT_EQ(platform.runs[1].cells[0].ink, (platform::Rgb{0, 255, 255}));
    EXPECT_TRUE(platform.runs[1].cells[0].reverse);
}

}  // namespace
}  // namespace pekemaru::testing

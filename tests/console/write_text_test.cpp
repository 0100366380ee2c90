/*
 * Checks what writing bytes to the console does to its cells, its cursor and the display calls it
 * makes. The tests write from a known cursor position, then compare the stored text and the runs
 * kept by the recording platform with literal bytes. The expected values rest on a screen of 80
 * columns and 24 rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.h"

namespace pekemaru::testing {
namespace {

using std::nullopt;

using ConsoleWriteText = ConsoleTest;

// Line feed also returns to column 0, and CR LF moves down one row, not two. In the carriage
// return case X replaces A, leaving "XBC" with the cursor at column 1.
TEST_F(ConsoleWriteText, ControlBytesMoveTheCursorAndOthersFillCells) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string row0, row1;
        int cursorColumn, cursorRow;
    };
    const Case cases[] = {
        {"line feed", "AB\nCD", "AB", "CD", 2, 1},
        {"carriage return", "ABC\rX", "XBC", "", 1, 0},
        {"line end", "AB\r\nCD", "AB", "CD", 2, 1},
        {"other control bytes are characters",
         "A\x07\x1b"
         "B",
         "A\x07\x1b"
         "B",
         "", 4, 0},
        {"tab is a character here", "A\tB", "A\tB", "", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        console.writeText(c.bytes);
        EXPECT_EQ(row(0), c.row0);
        EXPECT_EQ(row(1), c.row1);
        expectCursor(c.cursorColumn, c.cursorRow);
    }
}

// From column 70, 100 bytes split into 10 for the rest of row 2, 80 for row 3 and 10 for row 4.
// However many rows are touched, the display is presented once.
TEST_F(ConsoleWriteText, EachRowOfARunIsDrawnInOneCallAndPresentedOnce) {
    at(70, 2);
    console.writeText(std::string(100, 'x'));
    ASSERT_EQ(platform.runs.size(), 3u);
    EXPECT_EQ(platform.runs[0].row, 2);
    EXPECT_EQ(platform.runs[0].column, 70);
    EXPECT_EQ(platform.runs[0].bytes, std::string(10, 'x'));
    EXPECT_EQ(platform.runs[1].row, 3);
    EXPECT_EQ(platform.runs[1].column, 0);
    EXPECT_EQ(platform.runs[1].bytes.size(), 80u);
    EXPECT_EQ(platform.runs[2].row, 4);
    EXPECT_EQ(platform.runs[2].bytes.size(), 10u);
    EXPECT_EQ(platform.presents, 1);
    expectCursor(10, 4);
}

// Rows 0 to 23 hold the letters a to x, and Z lands behind the x. The line end then moves
// everything up one row, so row 0 shows b and row 22 shows xZ.
TEST_F(ConsoleWriteText, ALineEndOnTheLastRowScrollsOnce) {
    console.setColor(7, 8, nullopt);
    for (int r = 0; r < 24; ++r) {
        at(0, r);
        console.writeText(std::string(1, static_cast<char>('a' + r)));
    }
    // A colour unlike that of the rows already written shows that the blanks scrolled in take the
    // current colour.
    console.setColor(9, nullopt, nullopt);
    platform.forget();
    console.printText("Z", ItemSeparator::EndLine);

    EXPECT_EQ(platform.scrolls, 1);
    EXPECT_EQ(row(0), "b");
    EXPECT_EQ(row(22), "xZ");
    EXPECT_EQ(row(23), "");
    for (const TextCell& cell : console.text()[23]) {
        EXPECT_EQ(cell, (TextCell{' ', 9, ColorMode::Reverse}));
    }
    expectCursor(0, 23);
}

// The scroll comes with the 80th byte of the row and does not wait for another one. So 160 bytes
// scroll twice, and the cursor ends on an empty last row.
TEST_F(ConsoleWriteText, FillingTheLastRowScrollsAtOnce) {
    at(0, 23);
    console.writeText(std::string(160, 'q'));
    EXPECT_EQ(platform.scrolls, 2);
    EXPECT_EQ(row(22), std::string(80, 'q'));
    expectCursor(0, 23);
}

// A takes column 78, and the pair would be split between column 79 and the next row. Column 79 is
// filled with a blank in Normal mode instead, and the pair moves to columns 0 and 1 of row 1, with
// B behind it.
TEST_F(ConsoleWriteText, ADoubleByteCharacterNeverStartsInTheLastColumn) {
    console.setColor(10, nullopt, nullopt);
    at(78, 0);
    console.writeText(
        "A\x82\xa0"
        "B");
    EXPECT_EQ(console.text()[0][78], (TextCell{'A', 10, ColorMode::Reverse}));
    EXPECT_EQ(console.text()[0][79].byte, ' ');
    EXPECT_EQ(console.text()[0][79].mode, ColorMode::Normal);
    EXPECT_EQ(row(1),
              "\x82\xa0"
              "B");
    expectCursor(3, 1);
    ASSERT_EQ(platform.runs.size(), 2u);
    EXPECT_EQ(platform.runs[0].bytes, "A ");
    EXPECT_EQ(platform.runs[1].bytes,
              "\x82\xa0"
              "B");
}

// Columns 78 and 79 hold the pair exactly, so no blank is put in and only the cursor wraps.
TEST_F(ConsoleWriteText, ADoubleByteCharacterEndingInTheLastColumnStays) {
    at(78, 0);
    console.writeText("\x82\xa0");
    EXPECT_EQ(row(0).substr(78), "\x82\xa0");
    expectCursor(0, 1);
}

// The lead byte is stored and moves the cursor at once, but is drawn only together with its trail
// byte. From column 79 it goes straight to column 0 of row 1, since the pair could not fit.
TEST_F(ConsoleWriteText, ALeadByteEndingAWriteWaitsForItsTrailByte) {
    struct Case {
        const char* name;
        int column;
        int leadColumn, leadRow;
    };
    const Case cases[] = {{"mid row", 5, 5, 0}, {"last column", 79, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        at(c.column, 0);
        platform.forget();
        console.writeText("\x82");
        const auto lead = static_cast<std::size_t>(c.leadColumn);
        EXPECT_EQ(console.text()[static_cast<std::size_t>(c.leadRow)][lead].byte, 0x82);
        expectCursor(c.leadColumn + 1, c.leadRow);
        // Other runs are allowed here, such as the blank that fills column 79; only the lead byte
        // must be absent.
        for (const auto& run : platform.runs) {
            EXPECT_EQ(run.bytes.find('\x82'), std::string::npos) << "drawn too early";
        }

        platform.forget();
        console.writeText("\xa0Z");
        ASSERT_EQ(platform.runs.size(), 1u);
        EXPECT_EQ(platform.runs[0].row, c.leadRow);
        EXPECT_EQ(platform.runs[0].column, c.leadColumn);
        EXPECT_EQ(platform.runs[0].bytes, "\x82\xa0Z");
        expectCursor(c.leadColumn + 3, c.leadRow);
    }
}

// The repaint draws one run for each of the 24 rows and shows a space in place of the lone lead
// byte. The cell itself keeps 0x82.
TEST_F(ConsoleWriteText, APendingLeadByteIsNotDrawnByARepaint) {
    console.writeText("\x82");
    platform.forget();
    console.repaint();
    ASSERT_EQ(platform.runs.size(), 24u);
    EXPECT_EQ(platform.runs[0].bytes[0], ' ');
    EXPECT_EQ(console.text()[0][0].byte, 0x82);
}

}  // namespace
}  // namespace pekemaru::testing

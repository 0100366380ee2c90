// Frames written for the cell grid, read back by a terminal emulator.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/terminal/screen.h"
#include "screen_emulator.h"

namespace pekemaru::platform {
namespace {

using testing::ScreenEmulator;

constexpr Rgb darkGreen{0, 128, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb red{255, 0, 0};
constexpr Rgb cyan{0, 255, 255};
constexpr Rgb yellow{255, 255, 0};

// Turns a game colour into the emulator's form for comparison. It fits only frames that send
// colours as RGB values, not those reduced to a palette.
ScreenEmulator::Color direct(Rgb c) {
    return ScreenEmulator::rgb(c.r, c.g, c.b);
}

void draw(CellGrid& grid, int row, int column, std::u8string_view utf8, Rgb ink,
          bool reverse = false, Rgb reverseGlyph = darkGreen) {
    std::vector<DisplayCell> cells;
    // One cell is made per CP932 byte, not per character: a double-byte character fills two cells
    // and half-width katakana one. "問題 1 " is therefore 4 + 3 = 7 cells, which is how the columns
    // expected in the tests are counted.
    for (char byte : cp932(utf8))
        cells.push_back({static_cast<std::uint8_t>(byte), ink, reverse});
    grid.drawRun(row, column, cells, reverseGlyph);
}

using Erase = ScreenEmulator::EraseCharacters;

struct Terminal {
    const char* what;
    int ambiguousWidth;
    bool eraseWithBackground;
    Erase erase;

    // A terminal without bce erases in its own background colour.
    ScreenEmulator screen() const {
        // Each call builds a new, empty emulator, so a test can take one for the screen it changes
        // step by step and another of the same kind for the fresh redraw it compares with.
        return ScreenEmulator(80, 24, ambiguousWidth, erase,
                              eraseWithBackground ? ScreenEmulator::EraseBackground::Current
                                                  : ScreenEmulator::EraseBackground::Default);
    }
};

// Both ambiguous widths are paired with both ways of erasing. The variant that keeps wide
// characters is listed only together with background erasing.
const std::vector<Terminal> terminals{
    {"ambiguous characters one column wide (tmux)", 1, false, Erase::Columns},
    {"ambiguous characters two columns wide", 2, false, Erase::Columns},
    {"one column wide, erasing with the background", 1, true, Erase::Columns},
    {"two columns wide, erasing with the background", 2, true, Erase::Columns},
    {"erasing leaves wide characters (mlterm)", 1, true, Erase::KeepsWide},
    {"two columns wide, erasing leaves wide characters", 2, true, Erase::KeepsWide},
};

FrameStyle directStyle(const Terminal& terminal) {
    FrameStyle style;
    style.depth = ColorDepth::Direct;
    // The style has to claim the same erasing behaviour that screen() gives the emulator. If the
    // two disagreed, the writer would count on erased cells having a colour the emulator does not
    // give them.
    style.eraseWithBackground = terminal.eraseWithBackground;
    style.clearWithBackground = terminal.eraseWithBackground;
    return style;
}

// The cells of `row` from `column` on: the texts, "" for the right half of a wide character.
std::vector<std::string> cellTexts(const ScreenEmulator& screen, int row, int column, int count) {
    // The caller must keep column + count within the row, since the range is not cut here.
    std::vector<std::string> texts;
    for (int c = column; c < column + count; ++c)
        texts.push_back(screen.cell(row, c).text);
    return texts;
}

TEST(TerminalFrame, ScreenReadsBackCellForCell) {
    // The grid is drawn once and shared by all terminals; what is new in each pass is the charset,
    // the writer and the emulator.
    CellGrid grid;
    grid.clear(darkGreen);
    draw(grid, 5, 15, u8"問題 1 ", white);
    draw(grid, 12, 12, u8"○正解", red);
    draw(grid, 13, 12, u8"×ダメ", cyan);
    draw(grid, 14, 0, u8"ﾀﾊｶﾞ", white);
    draw(grid, 15, 3, u8"REV", yellow, true);
    // 端 takes columns 76 and 77 and the two letters 78 and 79, so the text ends in the bottom
    // right corner, where a terminal may wrap or scroll if the last cell is written carelessly.
    draw(grid, 23, 76, u8"端ZZ", white);
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.what);
        TerminalCharset charset("UTF-8");
        FrameWriter writer(directStyle(terminal), charset);
        std::string frame;
        writer.write(grid, Caret{}, 80, frame);
        ScreenEmulator screen = terminal.screen();
        screen.feed(frame);
        EXPECT_EQ(screen.garbage(), "");

        using Texts = std::vector<std::string>;
        EXPECT_EQ(cellTexts(screen, 5, 15, 7), (Texts{"問", "", "題", "", " ", "1", " "}));
        // ○ and × take two grid cells, as they are two bytes in CP932. A terminal that draws them
        // two columns wide shows a right half there; one that draws them one column wide needs a
        // blank instead, so that 正 still starts at column 14.
        const std::string secondHalf = terminal.ambiguousWidth == 2 ? "" : " ";
        EXPECT_EQ(cellTexts(screen, 12, 12, 7), (Texts{"○", secondHalf, "正", "", "解", "", " "}));
        EXPECT_EQ(cellTexts(screen, 13, 12, 6), (Texts{"×", secondHalf, "ダ", "", "メ", ""}));
        EXPECT_EQ(cellTexts(screen, 14, 0, 5), (Texts{"ﾀ", "ﾊ", "ｶ", "ﾞ", " "}));
        EXPECT_EQ(cellTexts(screen, 23, 76, 4), (Texts{"端", "", "Z", "Z"}));

        // Nothing is drawn in row 0, so this checks the paper of plain blanks, also on terminals
        // that erase in their own background colour.
        for (int c = 0; c < 80; ++c) {
            EXPECT_EQ(screen.cell(0, c).paper, direct(darkGreen)) << "column " << c;
        }
        EXPECT_EQ(screen.cell(5, 15).ink, direct(white));
        EXPECT_EQ(screen.cell(12, 12).ink, direct(red));
        // The second cell of ○ must have the game's background whether it is a right half or a
        // filler blank.
        EXPECT_EQ(screen.cell(12, 13).paper, direct(darkGreen));
        EXPECT_EQ(screen.cell(12, 14).ink, direct(red));
        EXPECT_EQ(screen.cell(13, 14).ink, direct(cyan));
        // A reverse cell: filled with its ink, the glyph in the background colour.
        EXPECT_EQ(screen.cell(15, 4).text, "E");
        EXPECT_EQ(screen.cell(15, 4).paper, direct(yellow));
        EXPECT_EQ(screen.cell(15, 4).ink, direct(darkGreen));
        EXPECT_FALSE(screen.cursorVisible());
    }
}

TEST(TerminalFrame, CaretShowsAtTheCursorCell) {
    CellGrid grid;
    grid.clear(darkGreen);
    TerminalCharset charset("UTF-8");
    FrameWriter writer(FrameStyle{}, charset);
    ScreenEmulator screen(80, 24, 1);
    std::string frame;
    // Caret takes the column before the row, the other way round from draw(): this is column 10 of
    // row 16.
    writer.write(grid, Caret{true, 10, 16}, 80, frame);
    screen.feed(frame);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorRow(), 16);
    EXPECT_EQ(screen.cursorColumn(), 10);

    // Drawing elsewhere brings the cursor back to the caret.
    draw(grid, 3, 3, u8"あいう", white);
    frame.clear();
    // The same writer goes on from the first frame. The caret moves by one column while text is
    // written in row 3, so the frame must end by placing the cursor again.
    writer.write(grid, Caret{true, 11, 16}, 80, frame);
    screen.feed(frame);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorColumn(), 11);

    frame.clear();
    writer.write(grid, Caret{}, 80, frame);
    screen.feed(frame);
    EXPECT_FALSE(screen.cursorVisible());
}

// Pieces the random screens are made of: ASCII, double-byte characters of both widths,
// half-width katakana, a lone lead byte and a control code.
const std::vector<std::string> pieces{
    "A",           "xyz",         cp932(u8"問題"),     cp932(u8"○"), cp932(u8"×"),
    cp932(u8"→Ω"), cp932(u8"ﾀﾊ"), cp932(u8"ｱｲ"),       "\x81",       "\x01",
    "  ",          cp932(u8"①"),  cp932(u8"ぺけまる"),
};

// The ASSERT macros return from this helper only, not from the test that calls it; a caller's loop
// goes on after a mismatch. Reverse video is not compared here.
void expectSameScreen(const ScreenEmulator& a, const ScreenEmulator& b) {
    // The size of the game's screen is fixed here, so both emulators need at least 24 rows and 80
    // columns.
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 80; ++c) {
            const auto& x = a.cell(r, c);
            const auto& y = b.cell(r, c);
            ASSERT_EQ(x.text, y.text) << "row " << r << " column " << c << "\n"
                                      << a.rowText(r) << "\n"
                                      << b.rowText(r);
            ASSERT_EQ(x.paper, y.paper) << "row " << r << " column " << c;
            // A space shows no ink, so the writer may leave any ink colour on it. Comparing it
            // would reject screens that look the same.
            if (x.text != " ") {
                ASSERT_EQ(x.ink, y.ink) << "row " << r << " column " << c;
            }
        }
    }
    ASSERT_EQ(a.cursorVisible(), b.cursorVisible());
    // A hidden cursor may rest wherever the last output left it, which differs between a short
    // update and a full redraw.
    if (a.cursorVisible()) {
        ASSERT_EQ(a.cursorRow(), b.cursorRow());
        ASSERT_EQ(a.cursorColumn(), b.cursorColumn());
    }
}

TEST(TerminalFrame, ChangesWrittenOneByOneEndAsAFreshScreen) {
    const std::vector<Rgb> colors{darkGreen, white, red, cyan, yellow, {0, 0, 0}, {0, 0, 128}};
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.what);
        // The fixed seed is set anew for each terminal, so all of them go through the same changes
        // and a failing step number can be reproduced.
        std::mt19937 random(20240601);
        // The remainder is taken by hand because the output of std::mt19937 is laid down by the
        // standard, while that of std::uniform_int_distribution may differ between libraries.
        const auto pick = [&](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        TerminalCharset charset("UTF-8");
        FrameWriter writer(directStyle(terminal), charset);
        ScreenEmulator screen = terminal.screen();
        CellGrid grid;
        Caret caret;
        for (int step = 0; step < 300; ++step) {
            // Of 40 outcomes, one clears, one scrolls, one moves the caret and the other 37 draw
            // text, so that screens fill up between clears.
            const int what = pick(40);
            if (what == 0) {
                grid.clear(colors[static_cast<std::size_t>(pick(7))]);
            } else if (what == 1) {
                grid.scrollUp();
            } else if (what == 2) {
                caret = Caret{pick(2) == 0, pick(80), pick(24)};
            } else {
                std::string bytes;
                // One to four pieces are joined. The 13 must match the size of pieces, as the 7 in
                // the other calls matches colors; a larger number would index past the end.
                for (int n = 1 + pick(4); n > 0; --n)
                    bytes += pieces[static_cast<std::size_t>(pick(13))];
                std::vector<DisplayCell> cells;
                const Rgb ink = colors[static_cast<std::size_t>(pick(7))];
                const bool reverse = pick(6) == 0;
                for (char b : bytes)
                    cells.push_back({static_cast<std::uint8_t>(b), ink, reverse});
                const int row = pick(24);
                const int column = pick(80);
                // The run is cut at the right edge. From column 79 only one cell is left, so a
                // double-byte character there loses its second byte and the writer has to cope
                // with a lone lead byte.
                cells.resize(
                    std::min<std::size_t>(cells.size(), static_cast<std::size_t>(80 - column)));
                grid.drawRun(row, column, cells, colors[static_cast<std::size_t>(pick(7))]);
            }
            // About two thirds of the steps write no frame. Their changes pile up in the grid, so
            // a later frame may have to show a scroll, a clear and several texts at once.
            if (pick(3) != 0) continue;  // several changes in one frame
            std::string frame;
            writer.write(grid, caret, 80, frame);
            screen.feed(frame);

            TerminalCharset freshCharset("UTF-8");
            // A new writer knows of nothing on the terminal and has to write the whole grid. Its
            // screen is the reference for the one built up from differences.
            FrameWriter fresh(directStyle(terminal), freshCharset);
            ScreenEmulator freshScreen = terminal.screen();
            std::string full;
            fresh.write(grid, caret, 80, full);
            freshScreen.feed(full);
            SCOPED_TRACE("step " + std::to_string(step));
            expectSameScreen(screen, freshScreen);
            // This check stands in the test body, so a failure here does end the test, unlike one
            // inside expectSameScreen.
            ASSERT_EQ(screen.garbage(), "");
        }
    }
}

// A row of a screen, then the next screen over it: the terminal shows what a fresh
// redraw shows, also where erasing characters leaves wide ones standing (the cells
// behind them would keep fragments of earlier screens, and the writer skips cells it
// believes blank).
TEST(TerminalFrame, ErasedRowsLeaveNothingBehind) {
    struct Row {
        const char* what;
        std::u8string_view text;
    };
    // The rows mix widths on purpose: the first is 11 characters in 22 columns, while the
    // ambiguous glyphs take one column or two depending on the terminal, so what an erase leaves
    // behind differs from row to row.
    const Row rows[] = {
        {"a run of double-width characters", u8"問題ファイル読み込み中"},
        {"ambiguous-width glyphs", u8"○正解 ×ダメ ○×○×"},
        {"double-width characters, then ASCII", u8"ＷＩＮＫproject"},
        {"ASCII", u8"HIT ANY KEY to go on"},
    };
    struct Next {
        const char* what;
        Rgb background;
        std::u8string_view text;  // written one column to the right of the row, after the clear
    };
    const Next nexts[] = {
        {"cleared in the same colour", darkGreen, u8""},
        {"cleared in another colour", {0, 0, 0}, u8""},
        {"cleared, then a text over it", darkGreen, u8"ver6.0 for windows"},
    };
    for (const Terminal& terminal : terminals) {
        for (const Row& row : rows) {
            for (const Next& next : nexts) {
                SCOPED_TRACE(std::string(terminal.what) + "; " + row.what + "; " + next.what);
                CellGrid grid;
                grid.clear(darkGreen);
                // The text starts at column 32 and the next one at 33, so the new text begins on
                // the right half of the first wide character, where a leftover would show.
                draw(grid, 11, 32, row.text, white);
                TerminalCharset charset("UTF-8");
                FrameWriter writer(directStyle(terminal), charset);
                ScreenEmulator screen = terminal.screen();
                std::string frame;
                writer.write(grid, Caret{}, 80, frame);
                screen.feed(frame);

                // The clear is shown before the next screen's text is written.
                grid.clear(next.background);
                // The frame is emptied once for the two writes that follow, and the emulator is
                // fed after both. The second write builds on what the first believes to be on the
                // screen. Where the next text is empty, the draw between them changes nothing.
                frame.clear();
                writer.write(grid, Caret{}, 80, frame);
                draw(grid, 11, 33, next.text, white);
                writer.write(grid, Caret{}, 80, frame);
                screen.feed(frame);

                TerminalCharset freshCharset("UTF-8");
                FrameWriter fresh(directStyle(terminal), freshCharset);
                ScreenEmulator freshScreen = terminal.screen();
                frame.clear();
                fresh.write(grid, Caret{}, 80, frame);
                freshScreen.feed(frame);
                expectSameScreen(screen, freshScreen);
            }
        }
    }
}

// A whole-screen clear is one ED: in the new background where the terminal erases with it
// (bce), otherwise in the terminal's own background and then every cell as it differs;
// the screen ends as a fresh redraw of the grid.
TEST(TerminalFrame, AWholeScreenClearIsOneEraseInDisplay) {
    struct Case {
        const char* what;
        bool bce;
        ColorDepth depth;
        bool cellsWritten;  // after the ED, every cell in the background colour
    };
    // Without colours a blank cell is in the terminal's own background anyway, so the erase alone
    // is enough with or without bce. Only direct colour without bce needs the cells written
    // afterwards.
    const Case cases[] = {
        {"bce, direct colour", true, ColorDepth::Direct, false},
        {"bce, 256 colours", true, ColorDepth::Palette256, false},
        {"without bce, direct colour", false, ColorDepth::Direct, true},
        {"without bce, without colours", false, ColorDepth::Monochrome, false},
        {"bce, without colours", true, ColorDepth::Monochrome, false},
    };
    for (const Case& c : cases) {
        // Clearing to the colour already shown is tried as well: the erase is expected there too,
        // not a cell by cell comparison that finds the background unchanged.
        for (const Rgb next : {Rgb{0, 0, 0}, darkGreen}) {
            SCOPED_TRACE(std::string(c.what) + (next == darkGreen ? ", same colour" : ""));
            // A lambda makes the emulator so that the updated screen and the fresh one are sure to
            // erase in the same way.
            const auto screen = [&] {
                return ScreenEmulator(80, 24, 1, Erase::Columns,
                                      c.bce ? ScreenEmulator::EraseBackground::Current
                                            : ScreenEmulator::EraseBackground::Default);
            };
            FrameStyle style;
            style.depth = c.depth;
            style.eraseWithBackground = c.bce;
            style.clearWithBackground = c.bce;
            CellGrid grid;
            grid.clear(darkGreen);
            draw(grid, 11, 32, u8"問題ファイル読み込み中", white);
            draw(grid, 12, 30, u8"○正解 ×ダメ", red, true);
            TerminalCharset charset("UTF-8");
            FrameWriter writer(style, charset);
            ScreenEmulator shown = screen();
            std::string frame;
            writer.write(grid, Caret{}, 80, frame);
            shown.feed(frame);

            grid.clear(next);
            frame.clear();
            writer.write(grid, Caret{}, 80, frame);
            // ESC [ 2 J erases the whole display. Its position matters for the checks below, which
            // measure what comes after it.
            const std::size_t erase = frame.find("\x1b[2J");
            ASSERT_NE(erase, std::string::npos) << "no ED";
            // X ends the sequence that erases single characters. The grid is blank at this point,
            // so no text could bring that letter into the frame.
            EXPECT_EQ(frame.find("X"), std::string::npos) << "erased cell by cell too";
            if (c.cellsWritten) {
                // Each of the 80 * 24 = 1920 cells needs at least one byte, so a shorter rest
                // would mean that some were skipped.
                EXPECT_GE(frame.size() - erase, 80u * 24u);
            } else {
                // The sequence is 4 bytes long and has to end the frame. Anything needed for it,
                // such as the background colour, must therefore come before.
                EXPECT_EQ(erase + 4, frame.size()) << "more than the ED";
            }
            shown.feed(frame);
            // Text written after the clear shows whether the writer's record of the erased screen
            // is right: cells it wrongly takes for blank would differ from the fresh redraw.
            draw(grid, 11, 33, u8"ver6.0 for windows", white);
            frame.clear();
            writer.write(grid, Caret{}, 80, frame);
            shown.feed(frame);

            TerminalCharset freshCharset("UTF-8");
            FrameWriter fresh(style, freshCharset);
            ScreenEmulator freshScreen = screen();
            frame.clear();
            fresh.write(grid, Caret{}, 80, frame);
            freshScreen.feed(frame);
            expectSameScreen(shown, freshScreen);
        }
    }
}

// mlterm's ED leaves fragments after double-width text ("正解数 4" kept its "4"): there a
// whole-screen clear also writes spaces over the rows that may be left, so that what the
// terminal shows is what a fresh screen shows: after a clear of the game's screen, on the
// first frame over a terminal full of earlier text, and for the too-small request.
TEST(TerminalFrame, ClearsLeaveNothingWhereEraseInDisplayLeavesWideRows) {
    // The constructor sets how erasing characters behaves; leaving wide rows after a whole-display
    // erase is a separate switch that has to be turned on afterwards.
    const auto mlterm = [](int columns, int rows) {
        ScreenEmulator screen(columns, rows, 1, Erase::KeepsWide);
        screen.eraseDisplayLeavesWideRows();
        return screen;
    };
    FrameStyle style;
    style.eraseWithBackground = true;
    style.clearWithBackground = true;
    // This flag tells the writer about the behaviour switched on in the emulator above.
    // directStyle() does not set it, so the style is put together here.
    style.clearLeavesWideRows = true;
    // The three situations share one setup: a clear after a frame of the game, a first frame over
    // foreign text, and the request shown on a small terminal.
    enum class After { Clear, FirstFrame, TooSmall };
    for (const After after : {After::Clear, After::FirstFrame, After::TooSmall}) {
        SCOPED_TRACE(static_cast<int>(after));
        CellGrid grid;
        grid.clear(darkGreen);
        draw(grid, 14, 24, u8"正解数 4", white);
        draw(grid, 11, 32, u8"█読み込み中", white);
        TerminalCharset charset("UTF-8");
        FrameWriter writer(style, charset);
        ScreenEmulator shown = mlterm(80, 24);
        std::string frame;
        if (after == After::FirstFrame) {
            // Text the terminal showed before the game.
            shown.feed("\x1b[5;3H" + std::string(reinterpret_cast<const char*>(u8"前の田")) + "x");
        } else {
            // Except for the first-frame case, the writer first has to have shown the game's
            // screen, so that the next call starts from a known state.
            writer.write(grid, Caret{}, 80, frame);
            shown.feed(frame);
            frame.clear();
        }
        if (after == After::TooSmall) {
            // The small terminal never gets the game's frame; it is given wide text of its own
            // that the request must remove.
            ScreenEmulator small = mlterm(40, 10);
            small.feed("\x1b[15;25H" + std::string(reinterpret_cast<const char*>(u8"正解数 4")));
            writer.writeTooSmall(40, 10, frame);
            small.feed(frame);
            // At 40 columns the request takes three lines, rows 0 to 2, so from row 3 on
            // everything has to be blank.
            EXPECT_EQ(small.rowText(0).substr(0, 6), "Please");
            for (int row = 3; row < 10; ++row)
                EXPECT_EQ(small.rowText(row), std::string(40, ' ')) << "row " << row;
            // There is no 80 x 24 screen to compare in this case.
            continue;
        }
        grid.clear(darkGreen);
        draw(grid, 2, 0, u8"次の問題", white);
        writer.write(grid, Caret{}, 80, frame);
        shown.feed(frame);
        TerminalCharset freshCharset("UTF-8");
        FrameWriter fresh(style, freshCharset);
        // The reference emulator does not get the switch for leftover rows. It starts empty, so it
        // holds no earlier text that could survive the erase.
        ScreenEmulator freshScreen(80, 24, 1, Erase::KeepsWide);
        frame.clear();
        fresh.write(grid, Caret{}, 80, frame);
        freshScreen.feed(frame);
        expectSameScreen(shown, freshScreen);
    }
}

TEST(TerminalFrame, OnlyWhatChangedIsWritten) {
    CellGrid grid;
    grid.clear(darkGreen);
    draw(grid, 5, 15, u8"問題 1 ", white);
    TerminalCharset charset("UTF-8");
    FrameWriter writer(FrameStyle{}, charset);
    std::string frame;
    // This first frame is not checked; it only makes the writer record the grid as shown.
    writer.write(grid, Caret{}, 80, frame);

    frame.clear();
    writer.write(grid, Caret{}, 80, frame);
    EXPECT_EQ(frame, "") << "nothing changed";

    // The run covers columns 19 to 21 and the digit stands in column 20. Terminal positions count
    // from 1, so row 9, column 20 becomes 10;21. The two spaces get red ink but look the same as
    // before, and the paper is unchanged, so neither is sent.
    draw(grid, 9, 19, u8" 2 ", red);
    frame.clear();
    writer.write(grid, Caret{}, 80, frame);
    // The cursor to (20, 9), the ink and the digit: the blanks around it are unchanged.
    EXPECT_EQ(frame, "\x1b[10;21H\x1b[38;2;255;0;0m2");
}

// The request is broken into lines that fit the terminal's width, as many as its rows
// hold; one row short at full width (a status line such as uim-fep's), it says how to
// win the row back.
TEST(TerminalFrame, TooSmallTerminalShowsTheRequestFittedThenRedrawsAll) {
    struct Case {
        int columns;
        int rows;
        std::vector<std::string> shown;  // the rows' texts, trailing spaces left out
    };
    // Lines break at spaces. At 40 columns the first line stops after 38 characters, since " 24"
    // would make it 41; at 56 it stops after 53, since " 24)" would make it 57. With a single row
    // of 20 columns only "Please make the" fits and the rest is dropped. An empty last string
    // checks that the row after the request is blank.
    const Case cases[] = {
        {40,
         10,
         {"Please make the terminal at least 80 x", "24 (it is 40 x 10)", "Ctrl+C ends the game",
          ""}},
        {56,
         24,
         {"Please make the terminal at least 80 x 24 (it is 56 x", "24)", "Ctrl+C ends the game",
          ""}},
        {80,
         23,
         {"Please make the terminal at least 80 x 24 (it is 80 x 23)", "Ctrl+C ends the game",
          "A status line such as uim-fep's takes a row: uim-fep -s none gives it back", ""}},
        {79,
         24,
         {"Please make the terminal at least 80 x 24 (it is 79 x 24)", "Ctrl+C ends the game", ""}},
        {20, 1, {"Please make the"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        CellGrid grid;
        TerminalCharset charset("UTF-8");
        FrameWriter writer(FrameStyle{}, charset);
        ScreenEmulator small(c.columns, c.rows, 1);
        std::string frame;
        writer.writeTooSmall(c.columns, c.rows, frame);
        small.feed(frame);
        // Just the rows listed in the case are compared; those further down are not looked at.
        for (std::size_t r = 0; r < c.shown.size(); ++r) {
            std::string text = small.rowText(static_cast<int>(r));
            // For a row of spaces find_last_not_of returns npos, and adding 1 wraps it to 0, so
            // the whole text is erased and equals "".
            text.erase(text.find_last_not_of(' ') + 1);
            EXPECT_EQ(text, c.shown[r]) << "row " << r;
        }
    }
}

TEST(TerminalFrame, TooSmallTerminalShowsOneLineThenRedrawsAll) {
    CellGrid grid;
    grid.clear(darkGreen);
    draw(grid, 0, 0, u8"ぺけまる", white);
    TerminalCharset charset("UTF-8");
    FrameWriter writer(FrameStyle{}, charset);
    ScreenEmulator small(40, 10, 1);
    std::string frame;
    // This output is thrown away. It puts the writer in the state of having shown the whole grid
    // before the terminal becomes too small.
    writer.write(grid, Caret{}, 80, frame);
    frame.clear();
    writer.writeTooSmall(40, 10, frame);
    small.feed(frame);
    EXPECT_EQ(small.rowText(0).substr(0, 6), "Please");

    ScreenEmulator large(100, 30, 1);
    frame.clear();
    // The grid has not changed since the first write, so a writer that only looked for differences
    // would send nothing. After the request it has to redraw everything, here for a terminal 100
    // columns wide.
    writer.write(grid, Caret{}, 100, frame);
    large.feed(frame);
    // substr counts bytes: four characters of three bytes each in UTF-8 make 12.
    EXPECT_EQ(large.rowText(0).substr(0, 12), "ぺけまる");
    EXPECT_EQ(large.cell(23, 79).paper, direct(darkGreen));
}

// NO_COLOR: every cell in the terminal's own colours, reverse video where the game has it,
// erasing included (an erased cell is never reverse, so reverse blanks are written).
TEST(TerminalFrame, WithoutColourOnlyReverseVideoIsShown) {
    for (const Terminal& terminal : terminals) {
        SCOPED_TRACE(terminal.what);
        CellGrid grid;
        grid.clear(darkGreen);
        draw(grid, 3, 10, u8"○正解", red);
        draw(grid, 5, 10, u8"反転      です", white, true);
        FrameStyle style = directStyle(terminal);
        style.depth = ColorDepth::Monochrome;
        TerminalCharset charset("UTF-8");
        FrameWriter writer(style, charset);
        std::string frame;
        writer.write(grid, Caret{}, 80, frame);
        // These two prefixes cover direct and 256-colour sequences. Basic colour codes such as 31
        // do not contain them and are caught by the ink and paper checks below.
        EXPECT_EQ(frame.find("38;"), std::string::npos);
        EXPECT_EQ(frame.find("48;"), std::string::npos);

        // Only the ambiguous width is taken from the terminal here; how the emulator erases is
        // left at its defaults.
        ScreenEmulator screen(80, 24, terminal.ambiguousWidth);
        screen.feed(frame);
        for (int row = 0; row < 24; ++row) {
            for (int column = 0; column < 80; ++column) {
                const ScreenEmulator::Cell& cell = screen.cell(row, column);
                ASSERT_EQ(cell.ink, ScreenEmulator::Color{}) << row << "," << column;
                ASSERT_EQ(cell.paper, ScreenEmulator::Color{}) << row << "," << column;
                // 反転 and です take 4 columns each and the gap between them 6, so columns 10 to 23
                // are reverse, blanks included.
                const bool reversed = row == 5 && column >= 10 && column < 10 + 14;
                ASSERT_EQ(cell.reverse, reversed) << row << "," << column;
            }
        }
        EXPECT_EQ(screen.rowText(5).substr(10, 18), "反転      です");

        // Back to normal video where a reverse cell is overwritten.
        draw(grid, 5, 10, u8"普通", white);
        frame.clear();
        writer.write(grid, Caret{}, 80, frame);
        screen.feed(frame);
        EXPECT_FALSE(screen.cell(5, 10).reverse);
        EXPECT_TRUE(screen.cell(5, 14).reverse);
    }
}

}  // namespace
}  // namespace pekemaru::platform

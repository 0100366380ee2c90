// Where the window shows an input method's composition: from the caret on, laid out as
// printed text would be.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/window/events.h"
#include "platform/window/preedit.h"

namespace pekemaru::platform {
namespace {

// Positions count cells on a grid of 80 columns and 24 rows, and a double-byte character takes
// two. From column 77 in row 23, あ fills 77 and 78; い would need 79 and 80, so it wraps to a row
// that does not exist and is left out with all that follows.
TEST(Preedit, LaidOutFromTheCaretAsPrintedText) {
    struct Case {
        const char* name;
        std::u8string_view utf8;
        int column;
        int row;
        // A PreeditRun lists its row first, while the case gives the column first: column 10, row
        // 16 is expected as {16, 10, ...}.
        std::vector<PreeditRun> runs;
    };
    const Case cases[] = {
        {"at the caret", u8"なまえ", 10, 16, {{16, 10, cp932(u8"なまえ")}}},
        {"nothing", u8"", 10, 16, {}},
        {"wrapping at the right edge", u8"abcdef", 76, 3, {{3, 76, "abcd"}, {4, 0, "ef"}}},
        {"a double-byte character never starts in the last column",
         u8"aあい",
         78,
         3,
         {{3, 78, "a"}, {4, 0, cp932(u8"あい")}}},
        {"nothing past the last row", u8"あいう", 77, 23, {{23, 77, cp932(u8"あ")}}},
        {"what the code page cannot hold shows as ?", u8"a😀b", 0, 0, {{0, 0, "a?b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The literals are char8_t and layoutPreedit takes a plain string, so the bytes are copied
        // over unchanged.
        const std::string utf8(c.utf8.begin(), c.utf8.end());
        const std::vector<PreeditRun> runs = layoutPreedit(utf8, c.column, c.row);
        // Stops the test on a different count, since the loop below indexes both lists together.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].row, c.runs[i].row);
            EXPECT_EQ(runs[i].column, c.runs[i].column);
            EXPECT_EQ(runs[i].bytes, c.runs[i].bytes);
        }
    }
}

// The caret shows after the composition, not over its first cell.
TEST(Preedit, TheCaretStandsAfterTheComposition) {
    struct Case {
        const char* name;
        std::u8string_view utf8;
        int column;
        int row;
        // Column first here, the reverse of PreeditRun.
        CaretPlace caret;
    };
    // The caret follows the last run: "ef" starts at column 0 of row 4 and is two cells long,
    // giving {2, 4}. A composition that fills the row leaves it at column 80, one past the last
    // cell, without moving to the next row.
    const Case cases[] = {
        {"no composition: at its own place", u8"", 10, 16, {10, 16}},
        {"after the last character", u8"なまえ", 10, 16, {16, 16}},
        {"on the next row after a wrap", u8"abcdef", 76, 3, {2, 4}},
        {"at the right edge when the composition ends there", u8"ab", 78, 3, {80, 3}},
        {"after what shows of a composition cut at the last row", u8"あいう", 77, 23, {79, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string utf8(c.utf8.begin(), c.utf8.end());
        // The starting place is passed again because an empty composition has no runs to derive a
        // caret from.
        const CaretPlace caret =
            caretAfterPreedit(layoutPreedit(utf8, c.column, c.row), c.column, c.row);
        EXPECT_EQ(caret.column, c.caret.column);
        EXPECT_EQ(caret.row, c.caret.row);
    }
}

SDL_Event editing(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    return e;
}

// One translator goes through all the steps, so their order matters: each check depends on the
// mode and the composition left by the calls before it.
TEST(Preedit, TheCompositionIsKeptDuringLineInputOnly) {
    EventTranslator translator;
    std::vector<Event> out;
    translator.translate(editing("か"), out);
    EXPECT_EQ(translator.preedit(), "") << "outside line input";
    translator.setLineInput(true);
    translator.translate(editing("かな"), out);
    EXPECT_EQ(translator.preedit(), "かな");
    SDL_Event commit{};
    commit.type = SDL_TEXTINPUT;
    SDL_strlcpy(commit.text.text, "仮名", sizeof commit.text.text);
    translator.translate(commit, out);
    EXPECT_EQ(translator.preedit(), "") << "a commit ends it";
    translator.translate(editing("な"), out);
    // The composition な is still open here. Ending line input has to clear it, or it would still
    // show with no input to belong to.
    translator.setLineInput(false);
    EXPECT_EQ(translator.preedit(), "") << "so does the end of line input";
}

}  // namespace
}  // namespace pekemaru::platform

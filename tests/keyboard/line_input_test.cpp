/*
 * Runs whole lines through `inputLine` and checks the text returned, the cells drawn, the caret,
 * the cursor and the beeps. Keys are queued beforehand, timed to arrive one after another, or
 * pushed by a `whenIdle` hook that looks at the screen while the line is still open. Results are
 * code page 932 bytes, while the screen rows are compared as UTF-8, so expected values are
 * converted on one side or the other. A line needs an Enter among its events to return normally;
 * break codes and a closed window leave it by an exception.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "base/run_signals.h"
#include "keyboard_fixture.h"
#include "support/raised.h"

namespace pekemaru::testing {
namespace {

using platform::Event;
using platform::EventKind;
using platform::Key;

Event typed(std::u8string_view utf8) {
    return ScriptedPlatform::typed(utf8);
}
// Raw codes, unlike `typed`, can carry control codes or half of a double-byte character.
Event bytes(std::string raw) {
    return ScriptedPlatform::characters(std::move(raw));
}
Event key(Key k, bool shift = false) {
    return ScriptedPlatform::key(k, shift);
}

// Enter arrives as character code 13, not as a `Key` event.
const Event enter = bytes("\r");

struct EditCase {
    const char* name;
    std::vector<Event> keys;           // Enter follows
    std::string result;                // UTF-8
    // Left empty for the 255-byte cases, whose text does not fit in the one row that is compared.
    std::optional<std::string> shown;  // what the row shows behind "? ", UTF-8
    int beeps = 0;
};

class LineInputTest : public KeyboardTest {
  protected:
    // Types the keys and an Enter, then returns the finished line. Times go up by one from the
    // platform's present time, so a later call on the same platform still schedules its events
    // ahead: two keys at time 7 arrive at 8 and 9, Enter at 10.
    std::string input(const std::vector<Event>& keys) {
        // One event after the other, as typed: the key queue holds 255 codes at most.
        std::uint32_t time = platform.now;
        for (const Event& event : keys)
            platform.pushAt(++time, event);
        platform.pushAt(++time, enter);
        // An exception becomes a recorded failure and an empty result, so the table goes on to its
        // next case and the trace names the one that failed.
        try {
            return console.inputLine("", PromptForm::QuestionOnly);
        } catch (const ProgramEnd&) {
            ADD_FAILURE() << "the line did not end with its Enter";
        } catch (const BreakSignal&) {
            ADD_FAILURE() << "break";
        }
        return {};
    }
};

TEST_F(LineInputTest, EditingKeysMakeTheLine) {
    // The limit counts bytes, not characters: 255 is the longest line, so 254 bytes plus one
    // double-byte character would make 256 and is refused whole.
    const std::string x255(255, 'x');
    const std::string x254(254, 'x');
    // Overwriting works on bytes but never leaves half a character: in "AいB" the two bytes of あ
    // replace A and the lead byte of い, and the orphaned trail byte becomes a space, giving "あ B".
    // In the case with dropped lead bytes, 0x82 is discarded and Backspace removes B; then 0xE0 is
    // discarded and Left moves before A, so C makes "CA". Overwriting a full line with あ removes
    // two x and adds two bytes, which stays at 255.
    const EditCase cases[] = {
        {"plain", {typed(u8"ABC")}, "ABC", "ABC"},
        {"insert in the middle", {typed(u8"AC"), key(Key::Left), typed(u8"B")}, "ABC", "ABC"},
        {"Home then insert", {typed(u8"BC"), key(Key::Home), typed(u8"A")}, "ABC", "ABC"},
        {"overwrite",
         {typed(u8"ABC"), key(Key::Home), key(Key::Insert), typed(u8"X")},
         "XBC",
         "XBC"},
        {"overwrite half of a double-byte character leaves a space",
         {typed(u8"あい"), key(Key::Home), key(Key::Insert), typed(u8"X")},
         "X い",
         "X い"},
        {"overwrite two single bytes with a double-byte character",
         {typed(u8"ABC"), key(Key::Home), key(Key::Insert), typed(u8"あ")},
         "あC",
         "あC"},
        {"overwrite a single byte and half of the next character",
         {typed(u8"AいB"), key(Key::Home), key(Key::Insert), typed(u8"あ")},
         "あ B",
         "あ B"},
        {"overwrite at the end appends",
         {typed(u8"AB"), key(Key::Insert), typed(u8"C")},
         "ABC",
         "ABC"},
        {"Insert twice is insert again",
         {typed(u8"AC"), key(Key::Left), key(Key::Insert), key(Key::Insert), typed(u8"B")},
         "ABC",
         "ABC"},
        {"Ctrl+E deletes to the end",
         {typed(u8"ABCD"), key(Key::Left), key(Key::Left), bytes("\x05")},
         "AB",
         "AB"},
        {"Shift+Home erases the line",
         {typed(u8"ABC"), key(Key::Home, true), typed(u8"X")},
         "X",
         "X"},
        {"Ctrl+L erases the line", {typed(u8"ABC"), bytes("\x0c"), typed(u8"Y")}, "Y", "Y"},
        {"Left steps over double-byte characters",
         {typed(u8"あいう"), key(Key::Left), key(Key::Left), typed(u8"X")},
         "あXいう",
         "あXいう"},
        {"Right steps over double-byte characters",
         {typed(u8"あい"), key(Key::Home), key(Key::Right), typed(u8"X")},
         "あXい",
         "あXい"},
        {"Backspace deletes a whole double-byte character",
         {typed(u8"あい"), bytes("\x08")},
         "あ",
         "あ"},
        {"Delete deletes the character at the position",
         {typed(u8"あい"), key(Key::Home), key(Key::Delete)},
         "い",
         "い"},
        {"deleting blanks the cells no longer used",
         {typed(u8"ABCDEF"), bytes("\x08\x08\x08")},
         "ABC",
         "ABC"},
        {"keys that do nothing",
         {typed(u8"A"), key(Key::Up), key(Key::Down), bytes("\t\x1b"), key(Key::F3), typed(u8"B")},
         "AB",
         "AB"},
        {"no moving past either end",
         {key(Key::Home), key(Key::Left), bytes("\x08"), typed(u8"A"), key(Key::Right),
          key(Key::Delete), typed(u8"B")},
         "AB",
         "AB"},
        {"the 256th byte is refused", {bytes(x255), bytes("y")}, x255, std::nullopt, 1},
        {"a double-byte character that would make 256 bytes is refused",
         {bytes(x254), typed(u8"あ")},
         x254,
         std::nullopt,
         1},
        {"overwriting within 255 bytes is allowed",
         {bytes(x255), key(Key::Home), key(Key::Insert), typed(u8"あ")},
         platform::cp932ToUtf8(sjis(u8"あ") + std::string(253, 'x')),
         std::nullopt,
         0},
        {"a lead byte and its trail byte typed apart",
         {bytes("A\x82"), bytes("\xa0")},
         "Aあ",
         "Aあ"},
        {"a control code after a lead byte acts, the lead byte is dropped",
         {bytes("AB\x82"), bytes("\x08"), bytes("\xe0"), key(Key::Left), typed(u8"C")},
         "CA",
         "CA"},
        {"Enter after a lead byte ends the line without it", {bytes("AB\x82")}, "AB", "AB"},
        {"quotes keep commas and colons", {typed(u8"\"A,B:C\"")}, "A,B:C", "\"A,B:C\""},
        {"spaces around the item are dropped", {typed(u8"  AB  ")}, "AB", "  AB"},
        {"spaces after the closing quote", {typed(u8" \"A B\"  ")}, "A B", " \"A B\""},
        {"an unclosed quote takes the rest", {typed(u8"\"A:B  ")}, "A:B", "\"A:B"},
        {"a quote inside the item is a byte", {typed(u8"A\"B")}, "A\"B", "A\"B"},
        {"Enter alone", {}, "", ""},
        {"spaces only", {typed(u8"   ")}, "", ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one console: clearing puts the next prompt back on row 0, and the beep
        // count starts again from zero.
        console.clear();
        platform.beeps = 0;
        EXPECT_EQ(platform::cp932ToUtf8(input(c.keys)), c.result);
        if (c.shown) {
            const std::string row = "? " + *c.shown;
            // Trailing spaces are cut from the expected row before comparing. The "?" is always
            // there, so the search finds something even when nothing was typed: "? " becomes "?".
            EXPECT_EQ(platform.rowText(0), row.substr(0, row.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(platform.beeps, c.beeps);
    }
}

// Four ways to make more than one item: a comma, a colon, a comma with nothing behind it, and text
// after a closing quote. The refused line stays on the screen, and the message and a new prompt
// follow below it.
TEST_F(LineInputTest, MoreThanOneItemIsTypedAgain) {
    for (const char* first : {"A,B", "A:B", "A,", "\"A\"B"}) {
        SCOPED_TRACE(first);
        console.clear();
        platform.push(bytes(first));
        platform.push(enter);
        // The second line is typed once the first has been refused.
        platform.pushAt(platform.now + 10, bytes("C\r"));
        EXPECT_EQ(console.inputLine("YOUR NAME=", PromptForm::TextAndQuestion), "C");
        EXPECT_EQ(platform.rowText(0), std::string("YOUR NAME=? ") + first);
        EXPECT_EQ(platform.rowText(1), "もう一度入力してください");
        EXPECT_EQ(platform.rowText(2), "YOUR NAME=? C");
        // Refused line, message and second line take rows 0 to 2, so the cursor ends on row 3.
        EXPECT_EQ(console.cursor().row, 3);
    }
}

TEST_F(LineInputTest, PromptForms) {
    // The prompt text is passed in all three cases; `QuestionOnly` ignores it, and in none does it
    // become part of the result.
    const struct {
        PromptForm form;
        const char* shown;
    } cases[] = {{PromptForm::QuestionOnly, "? A"},
                 {PromptForm::TextOnly, "P>A"},
                 {PromptForm::TextAndQuestion, "P>? A"}};
    for (const auto& c : cases) {
        console.clear();
        platform.push(bytes("A\r"));
        EXPECT_EQ(console.inputLine("P>", c.form), "A");
        EXPECT_EQ(platform.rowText(0), c.shown);
    }
}

TEST_F(LineInputTest, TextWrapsAtTheRightEdge) {
    // Five cells are left from column 75 to 79, so ABCDE stays on row 0 and FGH goes on at column
    // 0 of row 1.
    console.locate(75, 0, std::nullopt);
    platform.push(bytes("ABCDEFGH\r"));
    EXPECT_EQ(console.inputLine("", PromptForm::TextOnly), "ABCDEFGH");
    EXPECT_EQ(platform.rows[0].substr(75), "ABCDE");
    EXPECT_EQ(platform.rowText(1), "FGH");
}

TEST_F(LineInputTest, DoubleByteCharacterDoesNotStartInTheLastColumn) {
    // The "? " fills columns 77 and 78, leaving one cell for a character that needs two. Column 79
    // stays blank, which is the second space in the expected "?  ".
    console.locate(77, 0, std::nullopt);
    platform.push(typed(u8"あ"));
    platform.push(key(Key::Left));
    // Looks at the caret while the line is still being edited. The hook removes itself so that it
    // runs once, then pushes the Enter without which `inputLine` would not return.
    platform.whenIdle = [&](ScriptedPlatform& p) {
        EXPECT_TRUE(p.caretVisible);
        // The caret stands at the character, at the start of the next row.
        EXPECT_EQ(p.caretColumn, 0);
        EXPECT_EQ(p.caretRow, 1);
        p.whenIdle = nullptr;
        p.push(enter);
    };
    EXPECT_EQ(console.inputLine("", PromptForm::QuestionOnly), sjis(u8"あ"));
    EXPECT_EQ(platform.rows[0].substr(77), "?  ");
    EXPECT_EQ(platform.rowText(1), "あ");
}

TEST_F(LineInputTest, CaretFollowsTheEditingPositionAndIsRestoredAtTheEnd) {
    platform.push(typed(u8"あいう"));
    platform.push(key(Key::Left));
    // A column that no caret can have, so the check below also fails if the hook never ran.
    int caretColumn = -1;
    platform.whenIdle = [&](ScriptedPlatform& p) {
        EXPECT_TRUE(p.caretVisible);
        caretColumn = p.caretColumn;
        p.whenIdle = nullptr;
        p.push(enter);
    };
    console.inputLine("", PromptForm::QuestionOnly);
    EXPECT_EQ(caretColumn, 6);  // "? " and two characters
    // The caret was visible during editing and must be off again, both in the console's state and
    // on the platform.
    EXPECT_FALSE(console.caretOn());
    EXPECT_FALSE(platform.caretVisible);
    EXPECT_EQ(console.cursor().column, 0);
    EXPECT_EQ(console.cursor().row, 1);
}

TEST_F(LineInputTest, InputAreaScrollsUpWithTheText) {
    // Row 23 is the last text row. The first 80 z fill it, the other 10 force a scroll, and the
    // line end forces another, so the text finishes on rows 21 and 22 with the cursor on row 23.
    console.locate(0, 23, std::nullopt);
    const std::string line(90, 'z');
    platform.push(bytes(line + "\r"));
    EXPECT_EQ(console.inputLine("", PromptForm::TextOnly), line);
    // One scroll when the text passed the last row, one for the line end.
    EXPECT_EQ(platform.scrolls, 2);
    EXPECT_EQ(platform.rowText(21), std::string(80, 'z'));
    EXPECT_EQ(platform.rowText(22), std::string(10, 'z'));
    EXPECT_EQ(console.cursor().row, 23);
}

TEST_F(LineInputTest, EditingAfterAScrollRedrawsInTheMovedArea) {
    // Ten z fit in columns 70 to 79 and five wrap, which scrolls the start of the line from row 23
    // to 22. The deletion must redraw from that moved start: 14 z remain, ten and four, and the
    // line end then lifts them to rows 21 and 22.
    console.locate(70, 23, std::nullopt);
    platform.push(bytes(std::string(15, 'z')));
    platform.push(key(Key::Home));
    platform.push(bytes("\x08\x04"));  // Backspace does nothing at the start; Delete deletes
    platform.push(enter);
    EXPECT_EQ(console.inputLine("", PromptForm::TextOnly), std::string(14, 'z'));
    EXPECT_EQ(platform.rows[21].substr(70), std::string(10, 'z'));
    EXPECT_EQ(platform.rowText(22), std::string(4, 'z'));
}

// Codes queued behind the Enter must not leak into the next key poll, where they would answer a
// question not yet shown.
TEST_F(LineInputTest, KeysTypedBehindTheLineAreDropped) {
    platform.push(bytes("AB\rCD"));
    EXPECT_EQ(console.inputLine("", PromptForm::QuestionOnly), "AB");
    EXPECT_EQ(console.pollKey(), "");
}

TEST_F(LineInputTest, LineEndsThatEndTheProgram) {
    const struct {
        const char* name;
        Event event;
        bool breaks;
    } cases[] = {
        {"Ctrl+C", bytes("AB\x03"), true},
        {"Ctrl+X", bytes("AB\x18"), true},
        {"window closed", ScriptedPlatform::of(EventKind::Close), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new platform and console for each case: after a close, further input on the same
        // console raises a run error instead of the exception expected here.
        ScriptedPlatform fresh;
        Console other(fresh);
        other.open();
        fresh.push(c.event);
        if (c.breaks) {
            EXPECT_THROW(other.inputLine("", PromptForm::QuestionOnly), BreakSignal);
        } else {
            EXPECT_THROW(other.inputLine("", PromptForm::QuestionOnly), ProgramEnd);
        }
        EXPECT_FALSE(fresh.lineInput) << "the window is told that line input is over";
    }
}

// The window lets an input method compose text only while a line is typed; single keys
// must act by themselves.
TEST_F(LineInputTest, TheWindowIsToldWhileLineInputGoesOn) {
    // Polling single keys, with and without one waiting, must leave line input off.
    platform.push(typed(u8"1"));
    console.pumpEvents();
    EXPECT_EQ(console.pollKey(), "1");
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_FALSE(platform.lineInput);

    // Typed again after a rejected line: on while each of the two lines is edited, off after.
    std::vector<bool> seen;
    // Called once for each line: the first call answers with "A,B", which is refused, the second
    // with a name that is accepted. The state is noted before the push, while the line is open, so
    // `seen` must hold two true values.
    platform.whenIdle = [&](ScriptedPlatform& p) {
        seen.push_back(p.lineInput);
        p.push(typed(seen.size() == 1 ? u8"A,B\r" : u8"名前\r"));
        if (seen.size() == 2) p.whenIdle = nullptr;
    };
    EXPECT_EQ(console.inputLine("YOUR NAME=", PromptForm::TextAndQuestion), sjis(u8"名前"));
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(platform.lineInput);
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_FALSE(platform.lineInput);
}

// The cursor is back at the start of the text when the break comes, yet it must end on the row
// below: the line is finished before the exception leaves `inputLine`.
TEST_F(LineInputTest, CtrlXEndsTheLineBeforeTheBreak) {
    platform.push(bytes("ABC"));
    platform.push(key(Key::Home));
    platform.push(bytes("\x18"));
    EXPECT_THROW(console.inputLine("", PromptForm::QuestionOnly), BreakSignal);
    EXPECT_EQ(console.cursor().column, 0);
    EXPECT_EQ(console.cursor().row, 1);
}

TEST_F(LineInputTest, InputWithTheWindowGoneRaises1000) {
    // The close is consumed by `pumpEvents` before the line starts. A close that arrives during
    // the line gives `ProgramEnd`, as tested above; here the window is already gone, so the call
    // raises the run error.
    platform.push(ScriptedPlatform::of(EventKind::Close));
    EXPECT_THROW(console.pumpEvents(), ProgramEnd);
    EXPECT_EQ(raisedBy([&] { console.inputLine("", PromptForm::QuestionOnly); }),
              errc::objectMissing);
}

}  // namespace
}  // namespace pekemaru::testing

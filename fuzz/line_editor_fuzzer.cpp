// Types arbitrary key codes into the console's line input, one code per wait, and checks
// after every code what the editor holds and what the screen shows:
// - the line editor (a second one, fed the same codes): at most 255 bytes, the editing
//   position on a character boundary, a refused character changes nothing, every change
//   is redrawn from its first changed byte on, insertion puts the character at the
//   editing position;
// - the console: the text laid out from the input area's start as printing lays it out,
//   the prompt right before it, blanks after it, the cursor at the editing position;
// - the line given back is the item the editor's text holds.
// The first two bytes place the prompt; the rest are the codes.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_signals.h"
#include "base/text.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "fuzz_support.h"
#include "runtime/scripted_platform.h"

namespace {

using namespace pekemaru;
using fuzzing::check;
using testing::ScriptedPlatform;

constexpr const char* fuzzer = "line_editor_fuzzer";
constexpr int screenCells = gridColumns * gridRows;

// A character of the editor's text: a lead byte with the byte after it, else one byte.
std::size_t unitLength(const std::string& text, std::size_t at) {
    return isLeadByte(static_cast<std::uint8_t>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

bool onBoundary(const std::string& text, std::size_t position) {
    std::size_t at = 0;
    while (at < position)
        at += unitLength(text, at);
    return at == position;
}

// Checks one code's change against the text before it.
void checkChange(const LineEditor& editor, const LineEditor::Change& change,
                 const std::string& before, std::size_t positionBefore, bool insertBefore,
                 std::uint8_t code) {
    const std::string& text = editor.text();
    check(text.size() <= maxInputLength, fuzzer, "more than 255 bytes");
    check(editor.position() <= text.size(), fuzzer, "position behind the text");
    check(onBoundary(text, editor.position()), fuzzer, "position inside a character");
    if (change.refused) {
        check(text == before && editor.position() == positionBefore, fuzzer,
              "a refused character changed the text");
    }
    if (text != before) {
        std::size_t firstChanged = 0;
        while (firstChanged < before.size() && firstChanged < text.size() &&
               before[firstChanged] == text[firstChanged])
            ++firstChanged;
        check(change.redrawFrom.has_value() && *change.redrawFrom <= firstChanged, fuzzer,
              "a change not redrawn");
    }
    // A single-byte character typed in insert mode goes in at the editing position.
    if (insertBefore && code >= 0x20 && !isLeadByte(code) && !change.refused &&
        text.size() == before.size() + 1) {
        std::string expected = before;
        expected.insert(positionBefore, 1, static_cast<char>(code));
        check(text == expected && editor.position() == positionBefore + 1, fuzzer,
              "insertion elsewhere than at the position");
    }
}

// The cell of each byte of `text` laid out from `start` as printing lays it out (a pair
// never starts in the last column; that cell stays blank), and the cell behind it.
struct Layout {
    std::vector<int> cells;
    int end = 0;
};
Layout layOut(const std::string& text, int start) {
    Layout layout;
    int cell = start;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = unitLength(text, at);
        if (length == 2 && cell % gridColumns == gridColumns - 1) ++cell;
        for (std::size_t i = 0; i < length; ++i)
            layout.cells.push_back(cell++);
        at += length;
    }
    layout.end = cell;
    return layout;
}

// The byte drawn in a cell, as the user sees it.
std::uint8_t byteAt(const ScriptedPlatform& screen, int cell) {
    const std::string& row = screen.rows[static_cast<std::size_t>(cell / gridColumns)];
    return static_cast<std::uint8_t>(row[static_cast<std::size_t>(cell % gridColumns)]);
}

// The screen while the console waits for the next code: the text from the input area's
// start, whose row follows from the cursor (the area moves up when the screen scrolls),
// and blanks behind it as far as a longer text before reached (`reached`, counted from the
// start's row, is kept up to date).
void checkScreen(const ScriptedPlatform& screen, const Console& console, const LineEditor& editor,
                 int startColumn, int& reached) {
    const std::string& text = editor.text();
    const Layout relative = layOut(text, startColumn);
    const int positionCell =
        editor.position() == text.size() ? relative.end : relative.cells[editor.position()];
    const TextCursor cursor = console.cursor();
    check(cursor.column == positionCell % gridColumns, fuzzer, "cursor in another column");
    const int shift = (cursor.row - positionCell / gridColumns) * gridColumns;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int cell = relative.cells[i] + shift;
        if (cell >= 0) {
            check(cell < screenCells, fuzzer, "text below the screen");
            check(byteAt(screen, cell) == static_cast<std::uint8_t>(text[i]), fuzzer,
                  "the screen shows another text");
        }
    }
    const int start = startColumn + shift;
    for (int cell = std::max(0, start - 2); cell < start; ++cell)
        check(byteAt(screen, cell) == "? "[cell - start + 2], fuzzer,
              "the prompt is not right before the text");
    reached = std::max(reached, relative.end);
    for (int cell = std::max(0, relative.end + shift);
         cell < std::min(reached + shift, screenCells); ++cell)
        check(byteAt(screen, cell) == ' ', fuzzer, "no blank behind the text");
    int previous = startColumn - 1;
    for (const int cell : relative.cells) {
        if (cell == previous + 2 && cell + shift > 0)
            check(byteAt(screen, cell + shift - 1) == ' ', fuzzer,
                  "no blank in the last column before a double-byte character");
        previous = cell;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int promptColumn = data[0] % gridColumns;
    const int promptRow = data[1] % gridRows;
    const std::basic_string_view<std::uint8_t> codes(data + 2, size - 2);

    ScriptedPlatform feed;
    Console console(feed);
    console.open();
    console.locate(promptColumn, promptRow, std::nullopt);

    LineEditor editor;
    std::size_t next = 0;
    int startColumn = -1;
    int reached = 0;
    bool done = false;      // Enter reached the editor
    bool retried = false;   // the line was refused and the prompt came again
    bool breaking = false;  // a code that breaks the program was sent
    // Called whenever the console waits for input with nothing queued: one code at a time.
    feed.whenIdle = [&](ScriptedPlatform&) {
        check(!breaking, fuzzer, "line input went on after a break");
        if (done) {
            // The line was refused: the prompt again, and now an empty line.
            check(!retried && !takeInputItem(editor.text()), fuzzer, "a line asked twice");
            retried = true;
            feed.push(ScriptedPlatform::characters("\r"));
            return;
        }
        if (startColumn < 0) startColumn = console.cursor().column;
        checkScreen(feed, console, editor, startColumn, reached);
        // The codes, then Enter until the editor takes it as the end of the line.
        const std::uint8_t code = next < codes.size() ? codes[next++] : keycode::enter;
        if (code == keycode::breakKey) {
            breaking = true;
        } else {
            const std::string before = editor.text();
            const std::size_t position = editor.position();
            const bool insert = editor.insertMode();
            const LineEditor::Change change = editor.apply(code);
            checkChange(editor, change, before, position, insert, code);
            done = change.outcome == LineEditor::Outcome::Done;
            breaking = change.outcome == LineEditor::Outcome::Abandon;
        }
        feed.push(ScriptedPlatform::characters(std::string(1, static_cast<char>(code))));
    };

    try {
        const std::string line = console.inputLine({}, PromptForm::QuestionOnly);
        check(done && !breaking, fuzzer, "line input ended before Enter");
        const std::optional<std::string> item = takeInputItem(editor.text());
        check(line == (item ? *item : std::string()), fuzzer, "another line given back");
        check(item.has_value() != retried, fuzzer, "a refusal that was not asked again");
    } catch (const BreakSignal&) {
        check(breaking, fuzzer, "a break without a breaking code");
    }
    return 0;
}

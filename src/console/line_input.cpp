#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "base/run_signals.h"
#include "base/text.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/texts.h"

namespace pekemaru {

namespace {

// Cells are counted as one number, row * 80 + column.
int cellIndex(TextCursor cursor) {
    return cursor.row * gridColumns + cursor.column;
}

bool startsPair(std::string_view text, std::size_t index) {
    return index + 1 < text.size() && isLeadByte(static_cast<unsigned char>(text[index]));
}

// The cell behind the first `count` bytes of `text` written from cell `start`, laid out as
// writeText lays it out: a double-byte character never starts in the last column.
int cellAfter(int start, std::string_view text, std::size_t count) {
    int cell = start;
    for (std::size_t i = 0; i < count;) {
        if (startsPair(text, i)) {
            if (cell % gridColumns == gridColumns - 1) ++cell;
            cell += 2;
            i += 2;
        } else {
            ++cell;
            ++i;
        }
    }
    return cell;
}

// Where the character at `index` is shown (behind the text for the end).
int cellOf(int start, std::string_view text, std::size_t index) {
    int cell = cellAfter(start, text, index);
    if (startsPair(text, index) && cell % gridColumns == gridColumns - 1) ++cell;
    return cell;
}

// Tells the platform that line input goes on, for as long as it lives (a break or a
// closed window leaves the line editor by an exception).
class LineInputScope {
  public:
    explicit LineInputScope(platform::Platform& platform) : platform_(platform) {
        platform_.setLineInput(true);
    }
    ~LineInputScope() { platform_.setLineInput(false); }
    LineInputScope(const LineInputScope&) = delete;
    LineInputScope& operator=(const LineInputScope&) = delete;

  private:
    platform::Platform& platform_;
};

}  // namespace

std::string Console::inputLine(std::string_view prompt, PromptForm form) {
    requireOpen();
    // The prompt text is at most 255 bytes.
    prompt = prompt.substr(0, std::min(prompt.size(), maxInputLength));
    for (;;) {
        if (form != PromptForm::QuestionOnly) writeText(prompt);
        if (form != PromptForm::TextOnly) writeText("? ");
        const std::string line = editLine();
        if (std::optional<std::string> item = takeInputItem(line)) return *std::move(item);
        writeText(console_texts::typeAgain);
        writeText("\r\n");
    }
}

std::string Console::editLine() {
    const bool caretWasOn = caretOn_;
    int start = cellIndex(cursor_);
    LineEditor editor;
    const LineInputScope lineInput(platform_);
    auto moveTo = [&](int cell) { locate(cell % gridColumns, cell / gridColumns, std::nullopt); };
    setCaret(true);

    for (;;) {
        const std::string before = editor.text();
        const LineEditor::Change change = editor.apply(nextCode());
        const std::string& text = editor.text();
        if (change.refused) platform_.beep();

        if (change.redrawFrom) {
            // The text from the changed place to its end, then blanks over the cells that
            // the longer text before used and this one no longer does.
            const std::size_t from = *change.redrawFrom;
            const int newEnd = cellAfter(start, text, text.size());
            const int oldEnd = cellAfter(start, before, before.size());
            std::string tail = text.substr(from);
            tail.append(static_cast<std::size_t>(std::max(0, oldEnd - newEnd)), ' ');
            moveTo(cellAfter(start, text, from));
            writeText(tail);
            // Writing past the last row scrolled the screen: the input area moved up with it.
            const int expectedRow = std::max(newEnd, oldEnd) / gridColumns;
            start -= (expectedRow - cursor_.row) * gridColumns;
        }

        if (change.outcome != LineEditor::Outcome::Editing) {
            setCaret(caretWasOn);
            moveTo(cellAfter(start, text, text.size()));
            writeText("\r\n");
            if (change.outcome == LineEditor::Outcome::Abandon) throw BreakSignal{};
            keys_.clear();
            return text;
        }
        moveTo(cellOf(start, text, editor.position()));
    }
}

}  // namespace pekemaru

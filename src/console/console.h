#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/item_separator.h"
#include "console/colors.h"
#include "console/key_queue.h"
#include "console/text_plane.h"
#include "files/number_kind.h"
#include "platform/platform.h"

namespace pekemaru {

// Prompt forms of line input.
enum class PromptForm {
    QuestionOnly = 0,     // "? "
    TextOnly = 1,         // the prompt text alone
    TextAndQuestion = 2,  // the prompt text, then "? "
};

// Key codes with a meaning of their own.
namespace keycode {
inline constexpr std::uint8_t breakKey = 3;  // Ctrl+C
inline constexpr std::uint8_t deleteKey = 4;
inline constexpr std::uint8_t enter = 13;
}  // namespace keycode

// The program's one window: a text plane of 80 x 24 cells over a graphics plane, the
// text cursor, the colours and the key queue. Every operation raises a RunError on failure.
class Console {
  public:
    explicit Console(platform::Platform& platform);

    // ---- window and text grid ----
    void open();
    bool isOpen() const { return open_; }
    void clear();
    void setColor(std::optional<int> text, std::optional<int> background,
                  std::optional<int> graphics);
    void locate(std::optional<int> column, std::optional<int> row, std::optional<int> cursorSwitch);

    // ---- printing ----
    void beginPrint();
    void printText(std::string_view text, ItemSeparator separator);
    void printNumber(double value, NumberKind kind, ItemSeparator separator);
    void writeText(std::string_view bytes);

    // ---- graphics ----
    void paint(double x, double y, std::optional<int> color, bool relative);

    // ---- keyboard, line input, waiting ----
    std::string pollKey();
    std::string inputLine(std::string_view prompt, PromptForm form);
    void wait(int hundredths);
    std::string clockText();
    // While set, clockText reads this time instead of the platform's: the draw of a
    // classroom's round reads the round's clock.
    void fixClock(std::optional<platform::TimeOfDay> time) { fixedClock_ = time; }

    // ---- for run control ----

    // Cheap: whether an event waits (or the window has gone and the end is still due).
    bool eventWaiting() { return !open_ || platform_.eventWaiting(); }
    // Dispatches every waiting event; throws ProgramEnd when the window has been closed.
    void pumpEvents();
    // True once when a Ctrl+C arrived since the last call.
    bool takeBreakRequest();
    // Whether a break request waits (cheap; checked before every statement).
    bool breakPending() const { return breakRequested_; }
    void requestBreak() { breakRequested_ = true; }
    // Empties the key queue.
    void clearKeys() { keys_.clear(); }
    // Polls that found the key queue empty since the last call.
    std::uint32_t takeEmptyPolls() {
        const std::uint32_t polls = emptyPolls_;
        emptyPolls_ = 0;
        return polls;
    }
    // Waits for events until a key is queued or a double-click arrives; throws ProgramEnd
    // when the window closes meanwhile.
    void waitForKeyOrClick();
    // Closes the window as the end sequence does.
    void close();
    // Rebuilds the whole display from the two planes (after the window was uncovered).
    void repaint();

    // ---- state, for tests and the reports ----
    const TextPlane& text() const { return text_; }
    TextCursor cursor() const { return cursor_; }
    const ColorState& colors() const { return colors_; }
    bool caretOn() const { return caretOn_; }
    void setCaret(bool on);
    platform::Platform& platform() { return platform_; }

  private:
    platform::Platform& platform_;
    bool open_ = false;
    bool hasFocus_ = true;
    bool caretOn_ = false;
    bool breakRequested_ = false;
    bool shiftDown_ = false;
    bool ctrlDown_ = false;
    std::uint32_t emptyPolls_ = 0;
    platform::CellSize cell_;
    TextCursor cursor_;
    ColorState colors_;
    TextPlane text_{};
    double lastPointX_ = 0;
    double lastPointY_ = 0;
    std::optional<platform::TimeOfDay> fixedClock_;

    // ---- output side (console.cpp, printing.cpp) ----
    void requireOpen() const;  // raises 1000 once the window has gone
    void showCaret();          // puts the caret at the cursor, or hides it when switched off
    void writeRun(std::string_view run);
    void drawCells(int row, int from, int to);  // one drawRun of the cells [from, to)
    void nextRow();                             // column 0 of the next row, scrolling at the bottom
    void scrollUp();
    // A lead byte that ended a write: stored in its cell, drawn once its trail byte follows.
    std::optional<TextCursor> pendingLead_;
    KeyQueue keys_;

    // ---- keyboard side (keyboard.cpp, line_input.cpp, waiting.cpp) ----
    void dispatch(const platform::Event& event);  // a Close leaves the console closed
    void queueKey(std::uint8_t code);             // drops the code with a beep when full
    void awaitEvents();       // blocks until events arrive, dispatches them; ProgramEnd on close
    std::uint8_t nextCode();  // the next code for line input, waiting for it; 3 breaks
    std::string editLine();   // the line editor
};

}  // namespace pekemaru

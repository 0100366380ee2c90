/*
 * Keeps the window's state and the platform's display in step: the text cells, cursor, caret and
 * colours are held here, and the platform is told what to show. open resets that state and lets
 * the other public operations through; before it, and after close, they raise an error, except
 * repaint and close, which do nothing. Whatever is drawn appears with a final present, which
 * drawCells and showCaret leave to their callers.
 */
#include "console/console.h"

#include "base/run_error.h"

namespace pekemaru {

namespace {

bool isReverseColor(int number) {
    return number >= 8;
}

}  // namespace

Console::Console(platform::Platform& platform) : platform_(platform) {}

void Console::requireOpen() const {
    if (!open_) raise(errc::objectMissing);
}

void Console::open() {
    cell_ = platform_.cellSize();
    cursor_ = {};
    caretOn_ = false;
    colors_ = {};
    for (TextRow& row : text_)
        row.fill(TextCell{});
    lastPointX_ = 0;
    lastPointY_ = 0;
    pendingLead_.reset();
    platform_.clear(colors_.backgroundRgb);
    platform_.setCaret(false, 0, 0);
    platform_.present();
    open_ = true;
}

void Console::clear() {
    requireOpen();
    cursor_ = {};
    pendingLead_.reset();
    const TextCell blank{' ', static_cast<std::uint8_t>(colors_.text), colors_.mode};
    for (TextRow& row : text_)
        row.fill(blank);
    platform_.clear(colors_.backgroundRgb);
    if (caretOn_) showCaret();
    platform_.present();
}

void Console::setColor(std::optional<int> text, std::optional<int> background,
                       std::optional<int> graphics) {
    requireOpen();
    // All three numbers are checked first, so one out of range leaves every colour as it was.
    for (const std::optional<int>& number : {text, background, graphics}) {
        if (number) requireRange(*number, 0, 15);
    }
    if (text) {
        colors_.text = *text;
        colors_.mode = isReverseColor(*text) ? ColorMode::Reverse : ColorMode::Normal;
        // Number 12 gives entry 4, green, in reverse; colors_.text keeps the 12.
        colors_.textRgb = TextColorTable[static_cast<std::size_t>(*text % 8)];
    }
    // The screen keeps its old background until the next clear.
    if (background) {
        colors_.background = *background;
        colors_.backgroundRgb = PlaneColorTable[static_cast<std::size_t>(*background)];
    }
    if (graphics) {
        colors_.graphics = *graphics;
        colors_.graphicsRgb = PlaneColorTable[static_cast<std::size_t>(*graphics)];
    }
}

void Console::locate(std::optional<int> column, std::optional<int> row,
                     std::optional<int> cursorSwitch) {
    requireOpen();
    // Every argument is checked before anything changes.
    if (column) requireRange(*column, 0, gridColumns - 1);
    if (row) requireRange(*row, 0, gridRows - 1);
    if (cursorSwitch) requireRange(*cursorSwitch, 0, 1);

    if (cursorSwitch) caretOn_ = *cursorSwitch == 1;
    if (column) cursor_.column = static_cast<std::int16_t>(*column);
    if (row) cursor_.row = static_cast<std::int16_t>(*row);
    // With the caret off, a move alone changes nothing on screen; a switch of 0 must still get
    // through to hide it.
    if (cursorSwitch || caretOn_) {
        showCaret();
        platform_.present();
    }
}

void Console::setCaret(bool on) {
    requireOpen();
    caretOn_ = on;
    showCaret();
    platform_.present();
}

void Console::showCaret() {
    // caretOn_ keeps the wanted state while the focus is away, so the caret can return with the
    // focus.
    platform_.setCaret(caretOn_ && hasFocus_, cursor_.column, cursor_.row);
}

// Draws the half-open range from text_; callers keep 0 <= from and to <= gridColumns, since the
// buffer holds one row.
void Console::drawCells(int row, int from, int to) {
    if (from >= to) return;
    std::array<platform::DisplayCell, gridColumns> cells;
    const TextRow& source = text_[static_cast<std::size_t>(row)];
    for (int column = from; column < to; ++column) {
        const TextCell& cell = source[static_cast<std::size_t>(column)];
        platform::DisplayCell& shown = cells[static_cast<std::size_t>(column - from)];
        shown.byte = cell.byte;
        shown.ink = TextColorTable[cell.color % 8u];
        shown.reverse = cell.mode == ColorMode::Reverse;
    }
    // A lead byte still waiting for its trail byte is not shown yet.
    if (pendingLead_ && pendingLead_->row == row && pendingLead_->column >= from &&
        pendingLead_->column < to) {
        // Only the copy to be drawn is blanked; text_ keeps the lead byte.
        cells[static_cast<std::size_t>(pendingLead_->column - from)].byte = ' ';
    }
    // Cells store no background of their own, so a redrawn run takes the current one.
    platform_.drawRun(
        row, from,
        std::span<const platform::DisplayCell>(cells.data(), static_cast<std::size_t>(to - from)),
        colors_.backgroundRgb);
}

void Console::repaint() {
    // A window that has gone has nothing left to show.
    if (!open_) return;
    if (caretOn_) platform_.setCaret(false, cursor_.column, cursor_.row);
    for (int row = 0; row < gridRows; ++row)
        drawCells(row, 0, gridColumns);
    if (caretOn_) showCaret();
    platform_.present();
}

void Console::close() {
    // A Close event has already cleared open_, so closeWindow is not called for a window that has
    // gone.
    if (!open_) return;
    open_ = false;
    platform_.closeWindow();
}

}  // namespace pekemaru

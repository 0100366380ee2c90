#include <cmath>
#include <new>
#include <string>

#include "base/run_error.h"
#include "base/text.h"
#include "console/console.h"
#include "files/number_format.h"

namespace pekemaru {

namespace {

// The width against which an item's placement is decided.
constexpr long lineWidth = 80;
// Room in an item's work buffer beyond its own bytes: tab expansion and the separator.
constexpr std::size_t workRoom = 4096;
constexpr int tabWidth = 8;

// Appends `text` to `out` with each tab turned into spaces up to the next multiple of 8,
// counting columns from `startColumn`.
void appendExpandingTabs(std::string& out, std::string_view text, long startColumn) {
    long column = startColumn;
    for (char byte : text) {
        if (byte == '\t') {
            const long spaces = tabWidth - column % tabWidth;
            out.append(static_cast<std::size_t>(spaces), ' ');
            column += spaces;
        } else {
            out.push_back(byte);
            ++column;
        }
    }
}

// The bytes that follow an item ending at column `end` (counted as if the row went on).
void appendSeparator(std::string& out, ItemSeparator separator, long end) {
    switch (separator) {
        case ItemSeparator::EndLine:
            out += "\r\n";
            break;
        case ItemSeparator::NextZone: {
            const long spaces = printZoneWidth - end % printZoneWidth;
            // Behind the spaces a whole zone must still fit on the row.
            if (lineWidth - (end + spaces) < printZoneWidth) {
                out += "\r\n";
            } else {
                out.append(static_cast<std::size_t>(spaces), ' ');
            }
            break;
        }
        case ItemSeparator::Adjacent:
            break;
    }
}

}  // namespace

void Console::beginPrint() {
    requireOpen();
}

void Console::printNumber(double value, NumberKind kind, ItemSeparator separator) {
    requireOpen();
    if (!std::isfinite(value)) raise(errc::overflow);
    std::string item = formatNumber(value, kind);
    item += ' ';
    printText(item, separator);
}

void Console::printText(std::string_view text, ItemSeparator separator) {
    requireOpen();
    const long column = cursor_.column;
    std::string item;
    bool newRowFirst = false;
    try {
        item.reserve(text.size() + workRoom);
        appendExpandingTabs(item, text, column);
        // An item that reaches the line width has its tab stops counted from column 0.
        if (column != 0 && column + static_cast<long>(item.size()) >= lineWidth &&
            text.find('\t') != std::string_view::npos) {
            item.clear();
            appendExpandingTabs(item, text, 0);
        }
        const long length = static_cast<long>(item.size());
        // An item that does not fit behind the cursor starts a new row; one that ends
        // exactly at the right edge stays.
        newRowFirst = column != 0 && column + length > lineWidth;
        appendSeparator(item, separator, newRowFirst ? length : column + length);
    } catch (const std::bad_alloc&) {
        raise(errc::workAreaExhausted);
    }
    if (newRowFirst) writeText("\r\n");
    writeText(item);
}

void Console::writeText(std::string_view bytes) {
    requireOpen();
    if (bytes.empty()) return;
    if (caretOn_) platform_.setCaret(false, cursor_.column, cursor_.row);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte != '\r' && byte != '\n') continue;
        writeRun(bytes.substr(runStart, i - runStart));
        runStart = i + 1;
        pendingLead_.reset();
        if (byte == '\r') {
            cursor_.column = 0;
        } else {
            nextRow();
        }
    }
    writeRun(bytes.substr(runStart));
    if (caretOn_) showCaret();
    platform_.present();
}

// Puts the bytes of one run into the cells from the cursor on, wrapping at the right edge,
// and draws each row's part of it with one call.
void Console::writeRun(std::string_view run) {
    if (run.empty()) return;
    int row = cursor_.row;
    int column = cursor_.column;
    int from = column;  // first cell of this row still to be drawn
    const auto color = static_cast<std::uint8_t>(colors_.text);
    auto put = [&](int at, char byte) {
        text_[static_cast<std::size_t>(row)][static_cast<std::size_t>(at)] =
            TextCell{static_cast<std::uint8_t>(byte), color, colors_.mode};
    };
    // A full row is drawn and the rest goes on at column 0 of the next row.
    auto wrapIfFull = [&] {
        if (column < gridColumns) return;
        drawCells(row, from, column);
        nextRow();
        row = cursor_.row;
        column = 0;
        from = 0;
    };

    std::size_t i = 0;
    // A write that continues behind a pending lead byte completes that character.
    if (pendingLead_ && pendingLead_->row == row && pendingLead_->column + 1 == column) {
        from = column - 1;
        put(column++, run[i++]);
    }
    pendingLead_.reset();
    wrapIfFull();

    while (i < run.size()) {
        const char byte = run[i];
        if (!isLeadByte(static_cast<unsigned char>(byte))) {
            put(column++, byte);
            ++i;
            wrapIfFull();
            continue;
        }
        // A double-byte character never starts in the last column: that cell is left blank.
        if (column == gridColumns - 1) {
            text_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                TextCell{' ', color, ColorMode::Normal};
            ++column;
            wrapIfFull();
        }
        put(column, byte);
        if (i + 1 == run.size()) {
            // The trail byte comes with a later write; until then the lead byte is not drawn.
            pendingLead_ =
                TextCursor{static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
            drawCells(row, from, column);
            cursor_.column = static_cast<std::int16_t>(column + 1);
            return;
        }
        put(column + 1, run[i + 1]);
        column += 2;
        i += 2;
        wrapIfFull();
    }
    drawCells(row, from, column);
    cursor_.column = static_cast<std::int16_t>(column);
}

void Console::nextRow() {
    cursor_.column = 0;
    if (cursor_.row == gridRows - 1) {
        scrollUp();
    } else {
        ++cursor_.row;
    }
}

void Console::scrollUp() {
    for (std::size_t row = 1; row < text_.size(); ++row)
        text_[row - 1] = text_[row];
    text_.back().fill(TextCell{' ', static_cast<std::uint8_t>(colors_.text), colors_.mode});
    pendingLead_.reset();
    platform_.scrollUp();
}

}  // namespace pekemaru

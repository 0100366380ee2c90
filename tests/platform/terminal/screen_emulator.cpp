/*
 * Turns terminal output into a grid of cells holding text, colours and a reverse flag for tests to
 * inspect. Bytes pass through a small state machine that keeps an unfinished escape sequence or
 * UTF-8 character in pending_, so output may be cut anywhere between two calls. Complete
 * characters are written at the cursor with the current colours, while complete sequences move the
 * cursor, erase cells or change those colours. A wide character takes two cells, the second with
 * empty text, and both writing and erasing rely on that mark. Unhandled control bytes, undecodable
 * input and characters without a width gather in garbage_.
 */
#include "screen_emulator.h"

#include <algorithm>
#include <clocale>
#include <cwchar>

#include "platform/codepage/cp932.h"

namespace pekemaru::testing {

namespace {

// glibc's widths in a UTF-8 locale: two for East Asian Wide, one for ambiguous characters.
int libcWidth(char32_t c) {
    // Created once and kept for later calls. uselocale changes only the calling thread, and the
    // previous locale is put back after the lookup.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    const locale_t previous = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(previous);
    return width;
}

// Ambiguous as far as the game's texts go: a character of a double-byte code that libc
// gives one column.
bool ambiguous(char32_t c) {
    if (c < 0x80 || libcWidth(c) != 1) return false;
    return platform::encodeCp932(c).size() == 2 || c == platform::replacementCharacter;
}

}  // namespace

ScreenEmulator::ScreenEmulator(int columns, int rows, int ambiguousWidth, EraseCharacters erase,
                               EraseBackground background)
    : columns_(columns),
      rows_(rows),
      ambiguousWidth_(ambiguousWidth),
      erase_(erase),
      background_(background),
      cells_(static_cast<std::size_t>(columns * rows)) {}

ScreenEmulator::Cell& ScreenEmulator::at(int row, int column) {
    // Cells lie row by row: with 80 columns, row 2 and column 5 give index 165. Nothing checks the
    // range, so callers must keep both values on the screen.
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

const ScreenEmulator::Cell& ScreenEmulator::cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

std::string ScreenEmulator::rowText(int row) const {
    std::string text;
    // The second half of a wide character adds nothing, so neighbouring wide characters stay
    // adjacent in the text, and an offset in it is not a column.
    for (int c = 0; c < columns_; ++c)
        text += cell(row, c).text;
    return text;
}

// Overwriting either half of a wide character blanks the other half, as terminals do.
void ScreenEmulator::eraseCell(int row, int column) {
    Cell& target = at(row, column);
    // Empty text means this cell is a right half, so its partner is on the left; an empty cell to
    // the right means this one is a left half.
    if (target.text.empty() && column > 0) {
        at(row, column - 1).text = " ";
    } else if (column + 1 < columns_ && at(row, column + 1).text.empty()) {
        at(row, column + 1).text = " ";
    }
    target = Cell{" ", ink_, paper_};
}

void ScreenEmulator::put(char32_t c) {
    int width = libcWidth(c);
    if (ambiguous(c)) width = ambiguousWidth_;
    // wcwidth gives 0 for combining characters and -1 for unprintable ones; neither takes a cell
    // or moves the cursor.
    if (width <= 0) {
        garbage_ += platform::utf8Encode(c);
        return;
    }
    // No wrapping: a character that does not fit is written into the last columns.
    if (column_ + width > columns_) column_ = columns_ - width;
    // Both target cells are erased first, so that an older wide character overlapping either edge
    // does not leave half of itself behind. At column 79 of 80, a wide character has been moved
    // back to 78.
    eraseCell(row_, column_);
    if (width == 2) eraseCell(row_, column_ + 1);
    at(row_, column_) = Cell{platform::utf8Encode(c), ink_, paper_, reverse_};
    if (width == 2) at(row_, column_ + 1) = Cell{"", ink_, paper_, reverse_};
    column_ += width;
    // The cursor stays in the last column, so the next character overwrites the one just written
    // there.
    if (column_ >= columns_) column_ = columns_ - 1;
}

void ScreenEmulator::feed(std::string_view bytes) {
    for (char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (!pending_.empty() && pending_[0] == '\x1b') {
            pending_ += byte;
            // A CSI sequence ends at the first byte from 0x40 to 0x7E after the bracket. The size
            // check matters because the bracket itself, 0x5B, lies in that range. ESC ( takes one
            // more byte, and other sequences end at their second.
            const bool csiSequence = pending_.size() >= 2 && pending_[1] == '[';
            const bool done = pending_.size() >= 2 &&
                              (csiSequence          ? pending_.size() >= 3 && b >= 0x40 && b <= 0x7E
                               : pending_[1] == '(' ? pending_.size() == 3
                                                    : true);
            if (done) {
                escape(pending_);
                pending_.clear();
            }
            continue;
        }
        if (!pending_.empty()) {
            pending_ += byte;
            const platform::Utf8Character decoded = platform::utf8Decode(pending_);
            // A decoded length equal to the bytes gathered marks a complete character, so a
            // three-byte one is put at its third byte. Four bytes is the longest UTF-8 form, and
            // what is still incomplete then is given up.
            if (decoded.length == static_cast<int>(pending_.size())) {
                put(decoded.character);
                pending_.clear();
            } else if (pending_.size() >= 4) {
                garbage_ += pending_;
                pending_.clear();
            }
            continue;
        }
        if (b == 0x1b || b >= 0x80) {
            pending_ = byte;
        } else if (b == 0x07) {
            ++bells_;
        } else if (b == 0x0F) {
            // SI: back to the primary character set (part of sgr0)
        } else if (b < 0x20 || b == 0x7F) {
            garbage_ += byte;
        } else {
            put(b);
        }
    }
}

void ScreenEmulator::escape(std::string_view sequence) {
    if (sequence.size() >= 3 && sequence[1] == '[') {
        // Cuts off ESC, the bracket and the final byte: ESC [ 2 J is passed on as "2" and 'J'.
        csi(sequence.substr(2, sequence.size() - 3), sequence.back());
    }
    // ESC ( B, ESC =, ESC > and the like change nothing that is seen here.
}

void ScreenEmulator::csi(std::string_view parameters, char final) {
    const bool isPrivate = !parameters.empty() && parameters[0] == '?';
    if (isPrivate) parameters.remove_prefix(1);
    std::vector<int> values;
    // -1 marks an omitted parameter, so each command can supply its own default: "5;" gives 5 and
    // -1, which for 'H' means row index 4, column index 0.
    int value = -1;
    for (char c : parameters) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
        } else if (c == ';') {
            values.push_back(value);
            value = -1;
        }
    }
    values.push_back(value);
    const auto arg = [&](std::size_t i, int fallback) {
        return i < values.size() && values[i] >= 0 ? values[i] : fallback;
    };
    if (isPrivate) {
        for (int mode : values) {
            const bool on = final == 'h';
            if (mode == 25) cursorVisible_ = on;
            if (mode == 1049) alternate_ = on;
        }
        return;
    }
    switch (final) {
        case 'H':
            // Positions count from 1 in the sequence and from 0 here; row 99 on a 24-row screen
            // becomes index 23.
            row_ = std::min(arg(0, 1), rows_) - 1;
            column_ = std::min(arg(1, 1), columns_) - 1;
            break;
        case 'C':
            column_ = std::min(column_ + arg(0, 1), columns_ - 1);
            break;
        case 'X':
            for (int c = column_; c < std::min(column_ + arg(0, 1), columns_); ++c) {
                const bool wide =
                    at(row_, c).text.empty() || (c + 1 < columns_ && at(row_, c + 1).text.empty());
                // With KeepsWide, erasing stops at the first half of a wide character it meets,
                // and the cells before it stay erased.
                if (wide && erase_ == EraseCharacters::KeepsWide) break;
                eraseCell(row_, c);
                // eraseCell has just filled in the current paper, so the configured erase colour
                // must be set after it.
                at(row_, c).paper = erasedPaper();
            }
            break;
        case 'J':
            // Only the form that clears the whole screen acts; the cursor stays where it is.
            if (arg(0, 0) == 2) {
                for (int r = 0; r < rows_; ++r) {
                    bool wide = false;
                    for (int c = 0; c < columns_; ++c)
                        wide = wide || at(r, c).text.empty();
                    // When edLeavesWideRows_ is set, one wide character is enough to keep its
                    // whole row.
                    if (wide && edLeavesWideRows_) continue;
                    for (int c = 0; c < columns_; ++c)
                        at(r, c) = Cell{" ", ink_, erasedPaper()};
                }
            }
            break;
        case 'm':
            sgr(values);
            break;
        default:
            break;  // cursor shape, window operations: not seen in the cells
    }
}

ScreenEmulator::Color ScreenEmulator::erasedPaper() const {
    return background_ == EraseBackground::Current ? paper_ : Color{};
}

void ScreenEmulator::sgr(const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A bare ESC [ m arrives as a single -1 and counts as 0, the full reset.
        const int v = values[i] < 0 ? 0 : values[i];
        if (v == 0) {
            ink_ = paper_ = Color{};
            reverse_ = false;
        } else if (v == 7 || v == 27) {
            reverse_ = v == 7;
        } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
            Color& target = v == 38 ? ink_ : paper_;
            if (values[i + 1] == 2 && i + 4 < values.size()) {
                target = rgb(values[i + 2], values[i + 3], values[i + 4]);
                // Skips the parameters just used, so they are not read as codes of their own: in
                // 38;2;255;0;7 the final 7 is a blue value, not reverse video.
                i += 4;
            } else if (values[i + 1] == 5 && i + 2 < values.size()) {
                // Indexed and short forms give equal colours: 48;5;4 and 44 both become Color{2,
                // 4}.
                target = Color{2, values[i + 2]};
                i += 2;
            }
        } else if (v >= 30 && v <= 37) {
            ink_ = Color{2, v - 30};
        } else if (v >= 40 && v <= 47) {
            paper_ = Color{2, v - 40};
        } else if (v == 39) {
            ink_ = Color{};
        } else if (v == 49) {
            paper_ = Color{};
        }
    }
}

}  // namespace pekemaru::testing

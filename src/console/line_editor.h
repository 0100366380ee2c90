#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pekemaru {

// The longest line the line editor holds.
inline constexpr std::size_t maxInputLength = 255;

// The text of one edited line and what the editing keys do to it; the console shows it.
// Characters are kept whole: a double-byte character is one unit for every key, and the
// editing position never stands between its two bytes.
class LineEditor {
  public:
    enum class Outcome {
        Editing,  // go on reading keys
        Done,     // Enter: the line is complete
        Abandon,  // Ctrl+X: the line ends and the program is broken off
    };

    // What one key code changed.
    struct Change {
        Outcome outcome = Outcome::Editing;
        // The first byte whose display changed; nullopt when only the position moved.
        std::optional<std::size_t> redrawFrom;
        bool refused = false;  // a character that did not fit (the caller beeps)
    };

    // Acts on one key code (never the break code, which the caller handles).
    Change apply(std::uint8_t code);

    const std::string& text() const { return text_; }
    std::size_t position() const { return position_; }
    bool insertMode() const { return insert_; }

  private:
    Change enter(std::string_view character);
    Change eraseRange(std::size_t from, std::size_t to);
    std::size_t characterLengthAt(std::size_t index) const;
    std::size_t previousStart(std::size_t index) const;

    std::string text_;
    std::size_t position_ = 0;
    bool insert_ = true;
    // A lead byte that waits for the code that completes its character (any code but a
    // control code, which drops it).
    std::optional<std::uint8_t> heldLead_;
};

// Takes a typed line apart into its one text item: nullopt when the line must be typed
// again (a comma or colon outside quotes, or something other than spaces after the
// closing quote).
std::optional<std::string> takeInputItem(std::string_view line);

}  // namespace pekemaru

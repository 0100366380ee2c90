#include "console/line_editor.h"

#include "base/text.h"

namespace pekemaru {

namespace {

namespace code {
inline constexpr std::uint8_t ctrlE = 5;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t home = 11;
inline constexpr std::uint8_t eraseLine = 12;  // Shift+Home, Clear, Ctrl+L
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t deleteKey = 4;
inline constexpr std::uint8_t insert = 18;
inline constexpr std::uint8_t ctrlX = 24;
inline constexpr std::uint8_t right = 28;
inline constexpr std::uint8_t left = 29;
}  // namespace code

}  // namespace

LineEditor::Change LineEditor::apply(std::uint8_t byte) {
    if (heldLead_) {
        const char pair[2] = {static_cast<char>(*heldLead_), static_cast<char>(byte)};
        heldLead_.reset();
        // A control code is a key of its own (the trail byte was lost, say, when the key
        // queue was full): the lead byte is dropped. Taken as a trail byte, Enter would be
        // swallowed and a carriage return stored in the line, and from there in a file.
        if (byte >= 32) return enter(std::string_view(pair, 2));
    }
    switch (byte) {
        case code::enter:
            return {Outcome::Done, std::nullopt, false};
        case code::ctrlX:
            return {Outcome::Abandon, std::nullopt, false};
        case code::backspace:
            if (position_ == 0) return {};
            return eraseRange(previousStart(position_), position_);
        case code::deleteKey:
            if (position_ == text_.size()) return {};
            return eraseRange(position_, position_ + characterLengthAt(position_));
        case code::ctrlE:
            return eraseRange(position_, text_.size());
        case code::home:
            position_ = 0;
            return {};
        case code::eraseLine:
            position_ = 0;
            return eraseRange(0, text_.size());
        case code::insert:
            insert_ = !insert_;
            return {};
        case code::right:
            if (position_ < text_.size()) position_ += characterLengthAt(position_);
            return {};
        case code::left:
            if (position_ > 0) position_ = previousStart(position_);
            return {};
        default:
            break;
    }
    if (byte < 32) return {};
    if (isLeadByte(byte)) {
        heldLead_ = byte;
        return {};
    }
    const char single = static_cast<char>(byte);
    return enter(std::string_view(&single, 1));
}

LineEditor::Change LineEditor::enter(std::string_view character) {
    const std::size_t at = position_;
    std::size_t coveredEnd = at;  // end of the old characters the new one replaces
    if (!insert_) {
        while (coveredEnd < text_.size() && coveredEnd < at + character.size())
            coveredEnd += characterLengthAt(coveredEnd);
    }
    // The half of a double-byte character left over by overwriting becomes a space.
    const std::size_t leftover =
        coveredEnd > at + character.size() ? coveredEnd - (at + character.size()) : 0;
    const std::size_t newLength = text_.size() - (coveredEnd - at) + character.size() + leftover;
    if (newLength > maxInputLength) return {Outcome::Editing, std::nullopt, true};

    std::string replacement(character);
    replacement.append(leftover, ' ');
    text_.replace(at, coveredEnd - at, replacement);
    position_ = at + character.size();
    return {Outcome::Editing, at, false};
}

LineEditor::Change LineEditor::eraseRange(std::size_t from, std::size_t to) {
    if (from >= to) return {};
    text_.erase(from, to - from);
    position_ = from;
    return {Outcome::Editing, from, false};
}

std::size_t LineEditor::characterLengthAt(std::size_t index) const {
    const bool pair =
        isLeadByte(static_cast<unsigned char>(text_[index])) && index + 1 < text_.size();
    return pair ? 2 : 1;
}

std::size_t LineEditor::previousStart(std::size_t index) const {
    // Character boundaries are only known from the start of the text.
    std::size_t start = 0;
    for (std::size_t at = 0; at < index; at += characterLengthAt(at))
        start = at;
    return start;
}

std::optional<std::string> takeInputItem(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    std::string_view rest = line.substr(first);

    if (rest.front() == '"') {
        rest.remove_prefix(1);
        const std::size_t close = rest.find('"');
        if (close == std::string_view::npos) {
            // An unclosed quote takes the rest of the line, less trailing spaces.
            return std::string(rest.substr(0, rest.find_last_not_of(' ') + 1));
        }
        const std::string_view after = rest.substr(close + 1);
        if (after.find_first_not_of(' ') != std::string_view::npos) return std::nullopt;
        return std::string(rest.substr(0, close));
    }

    // Bytes 0x2C and 0x3A are never the trail byte of a double-byte character.
    if (rest.find_first_of(",:") != std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, rest.find_last_not_of(' ') + 1));
}

}  // namespace pekemaru

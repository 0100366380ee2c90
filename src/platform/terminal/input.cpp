#include "platform/terminal/input.h"

#include <utility>

namespace pekemaru::platform {

namespace {

constexpr char escape = '\x1b';
constexpr char bell = '\x07';
// Cancel and Substitute end a control string where they come, as terminals do.
constexpr char cancel = '\x18';
constexpr char substitute = '\x1a';
constexpr std::size_t longestSequence = 32;

// The C1 controls that begin a control string (as ESC and their 7-bit final byte less
// 0x40), and the one that ends it.
constexpr std::uint8_t singleShift3 = 0x8F;        // SS3, ESC O
constexpr std::uint8_t deviceControl = 0x90;       // DCS, ESC P
constexpr std::uint8_t startOfString = 0x98;       // SOS, ESC X
constexpr std::uint8_t controlSequence = 0x9B;     // CSI, ESC [
constexpr std::uint8_t stringTerminator = 0x9C;    // ST, ESC backslash
constexpr std::uint8_t operatingCommand = 0x9D;    // OSC, ESC ]
constexpr std::uint8_t privacyMessage = 0x9E;      // PM, ESC ^
constexpr std::uint8_t applicationCommand = 0x9F;  // APC, ESC _

bool beginsString(std::uint8_t c1) {
    return c1 == deviceControl || c1 == startOfString || c1 == operatingCommand ||
           c1 == privacyMessage || c1 == applicationCommand;
}

bool isC1(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F;
}

// The number of bytes that follow a UTF-8 lead byte.
int utf8Trail(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

bool isParameterByte(char c) {
    return c >= 0x30 && c <= 0x3F;
}
bool isIntermediateByte(char c) {
    return c >= 0x20 && c <= 0x2F && c != '$';
}
// rxvt ends its shifted keys with '$', which is an intermediate byte elsewhere.
bool isFinalByte(char c) {
    return (c >= 0x40 && c <= 0x7E) || c == '$';
}

struct Parameters {
    int first = 1;  // the key number of "~" sequences
    int modifier = 1;
    bool plain = true;  // digits and ';' only
};

Parameters parseParameters(std::string_view text) {
    Parameters p;
    int values[2] = {-1, -1};
    int index = 0;
    for (char c : text) {
        if (c == ';') {
            if (++index >= 2) break;
        } else if (c >= '0' && c <= '9') {
            int& v = values[index];
            v = (v < 0 ? 0 : v) * 10 + (c - '0');
            if (v > 9999) v = 9999;
        } else {
            p.plain = false;
        }
    }
    if (values[0] >= 0) p.first = values[0];
    if (values[1] >= 0) p.modifier = values[1];
    return p;
}

bool shiftIn(int modifier) {
    return modifier >= 2 && ((modifier - 1) & 1) != 0;
}

std::optional<Key> tildeKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return Key::Home;
        case 2:
            return Key::Insert;
        case 3:
            return Key::Delete;
        case 11:
            return Key::F1;
        case 12:
            return Key::F2;
        case 13:
            return Key::F3;
        case 14:
            return Key::F4;
        case 15:
            return Key::F5;
        case 17:
            return Key::F6;
        case 18:
            return Key::F7;
        case 19:
            return Key::F8;
        case 20:
            return Key::F9;
        case 21:
            return Key::F10;
        case 23:
            return Key::F11;
        case 24:
            return Key::F12;
        default:
            return std::nullopt;
    }
}

// Final bytes shared by CSI and SS3 sequences of cursor and function keys.
std::optional<Key> letterKey(char final) {
    switch (final) {
        case 'A':
            return Key::Up;
        case 'B':
            return Key::Down;
        case 'C':
            return Key::Right;
        case 'D':
            return Key::Left;
        case 'H':
            return Key::Home;
        case 'E':  // the keypad's middle key without Num Lock
        case 'G':
        case 'u':
            return Key::Clear;
        case 'P':
            return Key::F1;
        case 'Q':
            return Key::F2;
        case 'R':
            return Key::F3;
        case 'S':
            return Key::F4;
        default:
            return std::nullopt;
    }
}

// The application keypad's keys (ESC O p .. ESC O y and the operators) as their characters.
char keypadCharacter(char final) {
    if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
    switch (final) {
        case 'j':
            return '*';
        case 'k':
            return '+';
        case 'l':
            return ',';
        case 'm':
            return '-';
        case 'n':
            return '.';
        case 'o':
            return '/';
        case 'X':
            return '=';
        default:
            return 0;
    }
}

}  // namespace

InputDecoder::InputDecoder(std::vector<KeyBinding> keys, TerminalCharset& charset)
    : keys_(std::move(keys)), charset_(charset) {
    const auto& common = commonKeyBindings();
    keys_.insert(keys_.end(), common.begin(), common.end());
}

void InputDecoder::feed(std::string_view bytes, std::uint32_t now, std::deque<Event>& events) {
    if (!bytes.empty()) lastByteMs_ = now;
    now_ = now;
    for (char c : bytes)
        feedByte(static_cast<std::uint8_t>(c), events);
    emitText(events);
}

void InputDecoder::expire(std::uint32_t now, std::deque<Event>& events) {
    // A string that stopped coming was cut off: what follows it was typed.
    if (string_ != StringKind::None && now - lastByteMs_ >= unfinishedWaitMs) endString();
    const std::optional<std::uint32_t> due = deadline();
    if (sequence_.empty() || !due || static_cast<std::int32_t>(now - *due) < 0) return;
    now_ = now;
    afterString_ = false;
    std::string begun;
    begun.swap(sequence_);
    const bool c1 = std::exchange(c1Sequence_, false);
    // ESC alone is the Escape key; ESC with one more byte that began no key was typed as
    // two keys (Escape, then "[" or "O"); anything longer is a sequence cut short.
    if (begun.size() <= 2 && !c1) {
        text_ += escape;
        if (begun.size() == 2) feedByte(static_cast<std::uint8_t>(begun[1]), events);
    }
    emitText(events);
}

std::optional<std::uint32_t> InputDecoder::deadline() const {
    if (string_ != StringKind::None) return lastByteMs_ + unfinishedWaitMs;
    if (sequence_.empty()) return std::nullopt;
    // Past its introducer a sequence is one for certain, and waits for its rest as long
    // as a string does.
    if (sequence_.size() > 2 || c1Sequence_) return lastByteMs_ + unfinishedWaitMs;
    return sequenceStart_ + escapeWaitMs;
}

int InputDecoder::takeDropped() {
    return std::exchange(dropped_, 0);
}

void InputDecoder::reset() {
    sequence_.clear();
    c1Sequence_ = false;
    text_.clear();
    charset_.dropPending();
    endString();
    afterString_ = false;
    dropped_ = 0;
}

void InputDecoder::beginSequence(std::string introducer, bool c1) {
    sequence_ = std::move(introducer);
    sequenceStart_ = now_;
    c1Sequence_ = c1;
}

void InputDecoder::beginString(StringKind kind) {
    string_ = kind;
    stringCharacterRest_ = 0;
    stringC1Lead_ = false;
}

void InputDecoder::endString() {
    string_ = StringKind::None;
    stringCharacterRest_ = 0;
    stringC1Lead_ = false;
}

// A C1 control that begins a sequence or a string, where the character set makes it one:
// the byte itself where it is no text (in UTF-8 outside a character), or U+0080..U+009F.
bool InputDecoder::beginsC1Control(std::uint8_t byte) {
    if (!beginsString(byte) && byte != controlSequence && byte != singleShift3) return false;
    if (charset_.pendingC1Lead()) {
        charset_.dropPending();
    } else if (charset_.controlBytesC1() || (charset_.isUtf8() && !charset_.decodePending())) {
        endPendingText();
    } else {
        return false;
    }
    if (byte == controlSequence || byte == singleShift3) {
        beginSequence(byte == controlSequence ? "\x1b[" : "\x1bO", true);
    } else {
        beginString(byte == operatingCommand ? StringKind::Osc : StringKind::Other);
    }
    return true;
}

// Whether a byte inside a string is a C1 control rather than a part of a character: in
// UTF-8 the characters of the string are followed to tell a continuation byte from a raw
// control and from the second byte of U+0080..U+009F.
bool InputDecoder::stringC1Control(std::uint8_t byte) {
    if (!charset_.isUtf8()) return charset_.controlBytesC1() && isC1(byte);
    const bool afterC1Lead = std::exchange(stringC1Lead_, false);
    if (byte >= 0x80 && byte <= 0xBF) {
        if (stringCharacterRest_ == 0) return isC1(byte);
        --stringCharacterRest_;
        return afterC1Lead && isC1(byte);
    }
    stringCharacterRest_ = utf8Trail(byte);
    stringC1Lead_ = byte == 0xC2;
    return false;
}

// Skips the string up to ST (ESC backslash, or the C1 control), or BEL for OSC. An ESC of
// any other sequence ends the string too and begins that sequence, and CAN or SUB end it
// where they come, as terminals do.
void InputDecoder::feedString(std::uint8_t byte) {
    const char c = static_cast<char>(byte);
    if (c == escape) {
        endString();
        afterString_ = true;
        beginSequence(std::string(1, c), false);
    } else if (c == cancel || c == substitute || (c == bell && string_ == StringKind::Osc)) {
        endString();
    } else if (stringC1Control(byte) && byte == stringTerminator) {
        endString();
    }
}

void InputDecoder::feedByte(std::uint8_t byte, std::deque<Event>& events) {
    const char c = static_cast<char>(byte);
    if (string_ != StringKind::None) {
        feedString(byte);
    } else if (!sequence_.empty()) {
        sequence_ += c;
        sequenceGrown(events);
    } else if (c == escape) {
        endPendingText();
        beginSequence(std::string(1, c), false);
    } else if (byte < 0x20) {
        endPendingText();
        text_ += c;
    } else if (byte == 0x7F) {
        endPendingText();
        text_ += '\b';
    } else if (!beginsC1Control(byte)) {
        feedText(byte);
    }
}

void InputDecoder::feedText(std::uint8_t byte) {
    if (byte >= 0x80 || charset_.decodePending()) {
        dropped_ += charset_.decode(byte, text_);
    } else {
        text_ += static_cast<char>(byte);
    }
}

void InputDecoder::endPendingText() {
    dropped_ += charset_.dropPending();
}

bool InputDecoder::bindingMatch(bool& prefix, const KeyBinding*& exact) const {
    prefix = false;
    exact = nullptr;
    for (const KeyBinding& binding : keys_) {
        if (binding.sequence == sequence_) {
            exact = &binding;
            return true;
        }
        if (binding.sequence.size() > sequence_.size() &&
            binding.sequence.compare(0, sequence_.size(), sequence_) == 0) {
            prefix = true;
        }
    }
    return false;
}

InputDecoder::Match InputDecoder::syntaxMatch() const {
    if (sequence_.size() < 2) return Match::Prefix;
    if (sequence_.size() > longestSequence) return Match::None;
    const char introducer = sequence_[1];
    if (introducer == '[') {
        std::size_t i = 2;
        while (i < sequence_.size() && isParameterByte(sequence_[i]))
            ++i;
        while (i < sequence_.size() && isIntermediateByte(sequence_[i]))
            ++i;
        if (i == sequence_.size()) return Match::Prefix;
        return isFinalByte(sequence_[i]) && i + 1 == sequence_.size() ? Match::Complete
                                                                      : Match::None;
    }
    if (introducer == 'O') {
        std::size_t i = 2;
        while (i < sequence_.size() && sequence_[i] >= '0' && sequence_[i] <= '9')
            ++i;
        if (i == sequence_.size()) return Match::Prefix;
        return isFinalByte(sequence_[i]) && i + 1 == sequence_.size() ? Match::Complete
                                                                      : Match::None;
    }
    return Match::None;
}

void InputDecoder::sequenceGrown(std::deque<Event>& events) {
    if (std::exchange(afterString_, false) && sequence_ == "\x1b\\") {
        sequence_.clear();  // the terminator of the string before
        return;
    }
    bool prefix = false;
    const KeyBinding* exact = nullptr;
    if (bindingMatch(prefix, exact)) {
        sequence_.clear();
        c1Sequence_ = false;
        emitKey(exact->key, exact->shift, events);
        return;
    }
    if (prefix) return;  // a known sequence may go on (ESC [ [ A of the Linux console)
    if (sequence_.size() == 2 && !c1Sequence_) {
        // ESC ] OSC, ESC P DCS, ESC _ APC, ESC ^ PM, ESC X SOS.
        const auto c1 = static_cast<std::uint8_t>(sequence_[1] + 0x40);
        if (sequence_[1] >= 0x40 && sequence_[1] < 0x60 && beginsString(c1)) {
            sequence_.clear();
            beginString(c1 == operatingCommand ? StringKind::Osc : StringKind::Other);
            return;
        }
    }
    const Match syntax = syntaxMatch();
    if (syntax == Match::Complete) {
        finishSyntactic(events);
        return;
    }
    if (syntax == Match::Prefix) return;
    // Not a key: Escape was typed, then the following bytes (Alt with a key sends that).
    // After a C1 introducer, which no key gives, only the following bytes were typed.
    const bool c1 = std::exchange(c1Sequence_, false);
    std::string rest = sequence_.substr(c1 ? 2 : 1);
    sequence_.clear();
    if (!c1) text_ += escape;
    for (char c : rest)
        feedByte(static_cast<std::uint8_t>(c), events);
}

void InputDecoder::finishSyntactic(std::deque<Event>& events) {
    std::string sequence;
    sequence.swap(sequence_);
    c1Sequence_ = false;
    const char final = sequence.back();
    const std::string_view parameters = std::string_view(sequence).substr(2, sequence.size() - 3);
    const Parameters p = parseParameters(parameters);
    if (!p.plain) return;  // private or unknown forms: nothing of the game's keys
    if (sequence[1] == 'O') {
        const int modifier = parameters.empty() ? 1 : p.first;
        if (final == 'M') {
            emitKey(Key::Execute, false, events);
        } else if (const char c = keypadCharacter(final); c != 0) {
            text_ += c;
        } else if (const auto key = letterKey(final)) {
            emitKey(*key, shiftIn(modifier), events);
        }
        return;
    }
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        const bool shift = final == '$' || final == '@' || shiftIn(p.modifier);
        if (const auto key = tildeKey(p.first)) emitKey(*key, shift, events);
    } else if (final >= 'a' && final <= 'd') {
        emitKey(*letterKey(static_cast<char>(final - 'a' + 'A')), true, events);
    } else if (final == 'Z') {
        text_ += '\t';  // Shift+Tab
    } else if (const auto key = letterKey(final); key && final != 'u') {
        emitKey(*key, shiftIn(p.modifier), events);
    }
}

void InputDecoder::emitKey(Key key, bool shift, std::deque<Event>& events) {
    emitText(events);
    Event event;
    event.kind = EventKind::KeyDown;
    event.key = key;
    event.shift = shift;
    events.push_back(event);
}

void InputDecoder::emitText(std::deque<Event>& events) {
    if (text_.empty()) return;
    Event event;
    event.kind = EventKind::Characters;
    event.bytes = std::move(text_);
    text_.clear();
    events.push_back(std::move(event));
}

}  // namespace pekemaru::platform

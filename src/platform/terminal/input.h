#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/terminal_charset.h"
#include "platform/event.h"
#include "platform/terminal/terminfo.h"

namespace pekemaru::platform {

// Turns the bytes a terminal sends into the platform's events: escape sequences of keys
// into KeyDown events (the terminal database's sequences first, then the usual ANSI
// forms), typed text into code page 932 characters, control bytes into the codes the
// keys give in the window (Backspace, which terminals send as 0x7F, becomes 8).
// Control strings (OSC, DCS, APC, PM, SOS: a terminal's answers to queries that someone
// else wrote to it) are skipped whole, so that nothing inside them counts as a key.
class InputDecoder {
  public:
    // How long a lone Escape waits for the rest of a sequence before it counts as the key;
    // also how long a control string may pause before it counts as cut off.
    static constexpr std::uint32_t escapeWaitMs = 50;
    // A control string is given up after this many bytes without its terminator: the bytes
    // after it are read as typed again. Its contents are counted, never kept.
    static constexpr std::size_t longestString = 65536;

    InputDecoder(std::vector<KeyBinding> keys, TerminalCharset& charset);

    // Takes bytes that arrived at time `now` (milliseconds); appends finished events.
    void feed(std::string_view bytes, std::uint32_t now, std::deque<Event>& events);

    // Finishes what waits longer than escapeWaitMs at time `now`: a lone Escape becomes
    // the Escape key, an unfinished sequence is dropped.
    void expire(std::uint32_t now, std::deque<Event>& events);

    // When expire has something to do, or nothing when no sequence is waiting.
    std::optional<std::uint32_t> deadline() const;

    // Characters dropped since the last call (malformed, or not in code page 932).
    int takeDropped();

    // Forgets what is begun and not yet handed out: a sequence, a string, a character.
    void reset();

  private:
    enum class Match { None, Prefix, Complete };
    enum class StringKind : std::uint8_t { None, Osc, Other };

    void feedByte(std::uint8_t byte, std::deque<Event>& events);
    void feedString(std::uint8_t byte, std::deque<Event>& events);
    bool beginsC1String(std::uint8_t byte);
    void beginString(StringKind kind);
    void feedText(std::uint8_t byte);
    void sequenceGrown(std::deque<Event>& events);
    bool bindingMatch(bool& prefix, const KeyBinding*& exact) const;
    Match syntaxMatch() const;
    void finishSyntactic(std::deque<Event>& events);
    void emitKey(Key key, bool shift, std::deque<Event>& events);
    void emitText(std::deque<Event>& events);
    void endPendingText();

    std::vector<KeyBinding> keys_;
    TerminalCharset& charset_;
    std::string sequence_;  // an escape sequence begun, starting with ESC
    std::uint32_t sequenceStart_ = 0;
    std::string text_;  // characters not yet handed out as an event
    int dropped_ = 0;
    StringKind string_ = StringKind::None;  // inside a control string
    std::size_t stringLength_ = 0;
    bool stringC1Lead_ = false;  // the string's last byte began a UTF-8 C1 control
    bool afterString_ = false;   // an ESC ended a string: with a backslash, its terminator
    std::uint32_t lastByteMs_ = 0;
};

}  // namespace pekemaru::platform

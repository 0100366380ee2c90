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
// else wrote to it) are skipped whole, however long, so that nothing inside them counts as
// a key. Their C1 introducers (and CSI and SS3) are controls wherever the character set
// does not make those bytes text: as the bytes themselves in UTF-8 (where alone they are
// no character) and in sets that leave 0x80..0x9F free, and as U+0080..U+009F in UTF-8.
class InputDecoder {
  public:
    // How long a lone Escape (or Escape and one byte) waits for the rest of a sequence
    // before it counts as typed.
    static constexpr std::uint32_t escapeWaitMs = 50;
    // How long a string or a sequence past its introducer may pause before it counts as
    // cut off: a reply that a terminal or a connection splits comes whole within this.
    static constexpr std::uint32_t unfinishedWaitMs = 1000;

    InputDecoder(std::vector<KeyBinding> keys, TerminalCharset& charset);

    // Takes bytes that arrived at time `now` (milliseconds); appends finished events.
    void feed(std::string_view bytes, std::uint32_t now, std::deque<Event>& events);

    // Finishes what has waited its time at time `now`: a lone Escape becomes the Escape
    // key, an unfinished sequence or string is dropped.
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
    void feedString(std::uint8_t byte);
    bool stringC1Control(std::uint8_t byte);
    bool beginsC1Control(std::uint8_t byte);
    void beginSequence(std::string introducer, bool c1);
    void beginString(StringKind kind);
    void endString();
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
    bool c1Sequence_ = false;  // begun by a C1 CSI or SS3, so never the Escape key
    std::uint32_t now_ = 0;    // when the bytes being fed arrived
    std::string text_;         // characters not yet handed out as an event
    int dropped_ = 0;
    StringKind string_ = StringKind::None;  // inside a control string
    int stringCharacterRest_ = 0;  // in UTF-8: bytes still to come of a character in the string
    bool stringC1Lead_ = false;    // the string's last byte began a UTF-8 C1 control
    bool afterString_ = false;     // an ESC ended a string: with a backslash, its terminator
    std::uint32_t lastByteMs_ = 0;
};

}  // namespace pekemaru::platform

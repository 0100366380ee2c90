// Feeds arbitrary terminal bytes to the input decoder and checks what comes out: every
// character event is code page 932 the console can take, a key is one of the keys,
// cutting the bytes into reads at other places changes nothing, nothing is given up before
// the escape wait and nothing is left waiting once the wait of an unfinished string has
// passed, and a control string (OSC, DCS) put in front of the bytes changes nothing of
// what they give. The first byte picks the terminal type and its
// character set; the rest is what the terminal sends.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/codepage/cp932.h"
#include "platform/codepage/terminal_charset.h"
#include "platform/terminal/input.h"
#include "platform/terminal/terminfo.h"

namespace {

using namespace pekemaru::platform;

void check(bool condition, const char* what) {
    pekemaru::fuzzing::check(condition, "terminal_input_fuzzer", what);
}

struct Terminal {
    const char* term;
    const char* codeset;
};
constexpr Terminal terminals[] = {
    {"xterm-256color", "UTF-8"},
    {"linux", "UTF-8"},
    {"rxvt-unicode", "UTF-8"},
    {"tmux-256color", "UTF-8"},
    {"", "UTF-8"},
    {"xterm", "EUC-JP"},
    {"vt220", "SHIFT_JIS"},
    {"screen", "ISO-8859-1"},
};
constexpr std::size_t terminalCount = sizeof terminals / sizeof terminals[0];

std::vector<std::vector<KeyBinding>> keysOfTerminal;

// The events with neighbouring character events joined: how the bytes were cut into
// reads decides where one character event ends and the next begins, nothing else.
std::vector<Event> joined(const std::deque<Event>& events) {
    std::vector<Event> out;
    for (const Event& event : events) {
        if (event.kind == EventKind::Characters && !out.empty() &&
            out.back().kind == EventKind::Characters) {
            out.back().bytes += event.bytes;
        } else {
            out.push_back(event);
        }
    }
    return out;
}

bool sameEvents(const std::vector<Event>& a, const std::vector<Event>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].shift != b[i].shift ||
            a[i].bytes != b[i].bytes) {
            return false;
        }
    }
    return true;
}

// Code page 932 as the console takes it: single bytes that are characters, and pairs that
// decode. 0x80, 0xA0, 0xFD..0xFF and a lead byte without its trail byte are not.
void checkCp932(const std::string& bytes) {
    check(!bytes.empty(), "an empty character event");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) continue;
        check(isLeadByte(byte), "a byte that is no character of code page 932");
        check(i + 1 < bytes.size(), "a lead byte at the end of a character event");
        const auto trail = static_cast<std::uint8_t>(bytes[++i]);
        check(decodePair(byte, trail) != replacementCharacter, "a pair that does not decode");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const Terminal& terminal : terminals)
        keysOfTerminal.push_back(loadTerminalCapabilities(terminal.term).keys);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t choice = data[0] % terminalCount;
    const std::string_view typed(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::uint32_t now = 5000;
    constexpr std::uint32_t escapeEnd = now + InputDecoder::escapeWaitMs;
    constexpr std::uint32_t later = now + InputDecoder::unfinishedWaitMs;

    // All bytes in one read, then the same bytes one read each.
    TerminalCharset wholeCharset(terminals[choice].codeset);
    InputDecoder whole(keysOfTerminal[choice], wholeCharset);
    std::deque<Event> wholeEvents;
    whole.feed(typed, now, wholeEvents);
    const bool waiting = whole.deadline().has_value();
    whole.expire(escapeEnd - 1, wholeEvents);
    check(whole.deadline().has_value() == waiting, "expired before the escape wait");
    whole.expire(later, wholeEvents);
    check(!whole.deadline().has_value(), "still waiting after the wait of a string");

    TerminalCharset byteCharset(terminals[choice].codeset);
    InputDecoder byByte(keysOfTerminal[choice], byteCharset);
    std::deque<Event> byteEvents;
    for (const char c : typed) {
        byByte.feed(std::string_view(&c, 1), now, byteEvents);
        byByte.expire(now, byteEvents);
    }
    byByte.expire(later, byteEvents);

    const std::vector<Event> events = joined(wholeEvents);
    check(sameEvents(events, joined(byteEvents)), "the cut into reads shows");
    check(whole.takeDropped() == byByte.takeDropped(), "the cut into reads drops differently");

    bool plainAscii = true;
    for (const char c : typed)
        plainAscii = plainAscii && c != '\x1b' && static_cast<std::uint8_t>(c) < 0x80;
    std::string characters;
    for (const Event& event : events) {
        if (event.kind == EventKind::Characters) {
            checkCp932(event.bytes);
            characters += event.bytes;
        } else {
            check(event.kind == EventKind::KeyDown && event.key <= Key::F12, "not a key");
        }
    }
    if (plainAscii) {
        // Without escape sequences and multibyte characters every byte is a key of its own.
        std::string expected(typed);
        for (char& c : expected)
            if (c == '\x7f') c = '\b';
        check(events.size() <= 1 && characters == expected, "plain bytes changed");
    }

    // The same bytes after a whole OSC and a whole DCS: the strings give nothing. Their
    // contents are the typed bytes without the ones that end a string.
    std::string contents(typed);
    std::erase_if(contents, [](char c) {
        return c == '\x1b' || c == '\x07' || c == '\x18' || c == '\x1a' ||
               static_cast<std::uint8_t>(c) == 0x9C;
    });
    for (const std::string& string : {"\x1b]" + contents + "\x07", "\x1bP" + contents + "\x1b\\"}) {
        TerminalCharset charset(terminals[choice].codeset);
        InputDecoder afterString(keysOfTerminal[choice], charset);
        std::deque<Event> stringEvents;
        afterString.feed(string, now, stringEvents);
        check(stringEvents.empty(), "a control string gave an event");
        afterString.feed(typed, now, stringEvents);
        afterString.expire(later, stringEvents);
        check(sameEvents(events, joined(stringEvents)), "a control string changed what follows");
    }
    return 0;
}

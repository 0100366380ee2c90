// Bytes a terminal sends, and the key codes the game reads from them.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/run_signals.h"
#include "console/console.h"
#include "platform/codepage/cp932.h"
#include "platform/headless/backend.h"
#include "platform/terminal/input.h"

namespace pekemaru::platform {
namespace {

// Checks that the bytes a terminal sends come out as the game's key codes. Each row of the table
// below goes through typeInto, which feeds its reads to an InputDecoder on a made-up clock, pushes
// the resulting events into a headless platform and empties the console's key queue into a string
// to compare. The later tests call the decoder directly, to pin down its deadlines and its
// behaviour in character sets other than UTF-8. No test sleeps: time is only the number handed to
// feed and expire, so callers must pass it in rising order.
struct Typed {
    // Selects the key table: Home is ESC [ 1 ~ for tmux but ESC [ 7 ~ for rxvt, so the same code
    // can need different bytes in different rows.
    const char* term;
    std::vector<std::string> reads;  // one read(2) each, in turn
    std::string codes;               // what pollKey gives, one byte per key; "!" for the break
    int dropped = 0;                 // characters dropped (and beeped for)
    const char* what;
    std::uint32_t gapMs = 1;  // between the reads
};

// Runs the bytes through the decoder and the console's key queue.
struct Outcome {
    std::string codes;
    int dropped = 0;
};

// Builds a new decoder, platform and console for each row, so a half-read sequence or a waiting
// key cannot leak into the next one.
Outcome typeInto(const Typed& typed) {
    TerminalCharset charset("UTF-8");
    InputDecoder decoder(loadTerminalCapabilities(typed.term).keys, charset);
    std::deque<Event> events;
    std::uint32_t now = 1000;
    for (const std::string& bytes : typed.reads) {
        // Expiring before feeding lets a pause count: with a gap of 200, the second read comes at
        // 1200, after expire(1200) has had its chance to give up what the first one began.
        decoder.expire(now, events);  // as the backend does once a deadline has passed
        decoder.feed(bytes, now, events);
        now += typed.gapMs;
    }
    // Without this last wait, an unfinished sequence would stay in the decoder: a lone Escape
    // would give no event, and its row would see "" instead of 0x1B.
    decoder.expire(now + InputDecoder::unfinishedWaitMs, events);

    HeadlessPlatform headless;
    Console console(headless);
    console.open();
    for (Event& event : events)
        headless.push(std::move(event));
    console.pumpEvents();
    Outcome outcome;
    // Taken after the last expire, so that characters given up only at the end of the wait are
    // counted too.
    outcome.dropped = decoder.takeDropped();
    // A break arrives as an exception, not as a key. Catching it inside the loop records it in its
    // place among the keys and goes on polling; only an empty key ends the loop.
    for (;;) {
        try {
            const std::string key = console.pollKey();
            if (key.empty()) break;
            outcome.codes += key;
        } catch (const BreakSignal&) {
            outcome.codes += '!';
        }
    }
    return outcome;
}

// These four must stay above typedKeys: its rows copy them, and globals of one file are
// initialised in the order they are defined.
const std::string kana = cp932(u8"あ");
const std::string halfWidthKa = "\xB6";
const std::string fullWidthA = cp932(u8"Ａ");
// In UTF-8 this mark is E3 82 9B. Its last byte is also the raw C1 form of CSI, which is what the
// row using it tests.
const std::string voicedMark = cp932(u8"゛");

// Literals are split after a hex escape when the next character is a hex digit: "\x1bA" would be
// read as one escape, not as ESC and A. In the expected codes 0x7F is Delete, while a typed 0x7F
// is Backspace and gives 0x08. A malformed start does not take the next character with it: FF
// counts one drop, E3 81 another, and the A after them is still typed.
const std::vector<Typed> typedKeys{
    {"xterm-256color", {"\x1b[D"}, "\x1d", 0, "Left, normal cursor keys"},
    {"xterm-256color", {"\x1bOD"}, "\x1d", 0, "Left, application cursor keys (terminfo)"},
    {"xterm-256color", {"\x1b[A", "\x1bOA"}, "\x1e\x1e", 0, "Up in both modes"},
    {"xterm-256color", {"\x1b[C"}, "\x1c", 0, "Right"},
    {"xterm-256color", {"\x1bOB"}, "\x1f", 0, "Down"},
    {"xterm-256color", {"\x1bOH", "\x1b[H"}, "\x0b\x0b", 0, "Home, xterm"},
    {"tmux-256color", {"\x1b[1~"}, "\x0b", 0, "Home, tmux"},
    {"rxvt-unicode-256color", {"\x1b[7~"}, "\x0b", 0, "Home, rxvt"},
    {"xterm-256color", {"\x1b[1;2H"}, "\x0c", 0, "Shift+Home, xterm"},
    {"rxvt-unicode-256color", {"\x1b[7$"}, "\x0c", 0, "Shift+Home, rxvt"},
    {"xterm-256color", {"\x1b[2~"}, "\x12", 0, "Insert"},
    {"xterm-256color", {"\x1b[3~"}, "\x7f", 0, "Delete (code 4, polled as 127)"},
    {"xterm-256color", {"\x1bOu", "\x1b[E"}, "\x0c\x0c", 0, "the keypad's middle key: Clear"},
    {"xterm-256color", {"\x1bOM"}, "\r", 0, "the keypad's Enter: Execute"},
    {"xterm-256color",
     {"\x1bOP", "\x1b[15~", "\x1b[24~", "\x1b[1;2P"},
     "",
     0,
     "function keys add nothing"},
    {"linux", {"\x1b[[A", "\x1b[[E"}, "", 0, "the Linux console's F1 and F5"},
    {"vt52",
     {"\x1b"
      "A",
      "\x1b"
      "D"},
     "\x1e\x1d",
     0,
     "a terminal whose keys only terminfo knows"},
    {"xterm-256color",
     {"\x1b[5~", "\x1b[4~", "\x1b[1;5F", "\x1b[?1;2c"},
     "",
     0,
     "keys and sequences the game has no code for"},
    {"xterm-256color", {"\x7f", "\x08", "\r", "\t"}, "\b\b\r\t", 0, "Backspace, Enter, Tab"},
    {"xterm-256color", {"\x03"}, "!", 0, "Ctrl+C is the break"},
    {"xterm-256color", {"\x1a\x13\x11"}, "\x1a\x13\x11", 0, "Ctrl+Z, Ctrl+S and Ctrl+Q"},
    {"xterm-256color", {"\x1b"}, "\x1b", 0, "a lone Escape, after the wait"},
    {"xterm-256color", {"\x1b", "\x1b"}, "\x1b\x1b", 0, "Escape twice"},
    {"xterm-256color", {"\x1bx"}, "\x1bx", 0, "Alt+x: Escape, then x"},
    {"xterm-256color", {"\x1b["}, "\x1b[", 0, "Escape, then [ typed alone"},
    {"xterm-256color",
     {"a\x1b[Db"},
     "a\x1d"
     "b",
     0,
     "keys inside text keep their order"},
    {"xterm-256color", {"\x1b[", "1;2", "H"}, "\x0c", 0, "a sequence split over reads"},
    {"xterm-256color", {"\xe3\x81\x82"}, kana, 0, "UTF-8 kana"},
    {"xterm-256color", {"\xe3\x81", "\x82"}, kana, 0, "UTF-8 kana split over reads"},
    {"xterm-256color",
     {"\xef\xbd\xb6\xef\xbe\x80"},
     halfWidthKa + "\xC0",
     0,
     "half-width katakana"},
    {"xterm-256color", {"\xef\xbc\xa1"}, fullWidthA, 0, "a full-width letter stays double-byte"},
    {"xterm-256color", {"x\xed\x95\x9cy"}, "xy", 1, "a character code page 932 cannot hold"},
    {"xterm-256color", {"\xf0\x9f\x98\x80"}, "", 1, "a character beyond the BMP"},
    {"xterm-256color",
     {"\xff",
      "\xe3\x81"
      "A"},
     "A",
     2,
     "malformed UTF-8"},
    {"xterm-256color", {"\xc2\x85"}, "", 1, "a C1 control is no katakana"},
    // Strings a terminal answers with when someone else writes a query to it: nothing in
    // them is a key.
    {"xterm-256color", {"\x1b]11;rgb:1111/2222/3333\x1b\\"}, "", 0, "OSC ended by ST"},
    {"xterm-256color", {"\x1b]11;rgb:1111/2222/3333\x07", "2"}, "2", 0, "OSC ended by BEL"},
    {"xterm-256color", {"\x1b]52;c;MTIzNDU=\x07"}, "", 0, "OSC 52, the clipboard"},
    {"xterm-256color", {"\x1bP1$r0;1m\x1b\\", "3"}, "3", 0, "DCS ended by ST"},
    {"xterm-256color",
     {"\x1bP12\x07"
      "34\x1b\\5"},
     "5",
     0,
     "BEL ends no DCS"},
    {"xterm-256color", {"\x1b_1\x1b\\", "\x1b^2\x1b\\", "\x1bX3\x1b\\"}, "", 0, "APC, PM and SOS"},
    {"xterm-256color",
     {"1\x1b]11;rgb:11", "11/2222", "/3333\x1b", "\\2"},
     "12",
     0,
     "a string split over reads, between keys"},
    {"xterm-256color",
     {"\xc2\x9d"
      "11;rgb:1/2/3\xc2\x9c"
      "4",
      "\xc2\x90"
      "5\xc2\x9c"},
     "4",
     0,
     "C1 forms in UTF-8"},
    // UTF-8 has no character of a lone byte 0x80..0x9F: such a byte is the C1 control.
    {"xterm-256color",
     {"\x9d"
      "11;1\x9c"
      "2"},
     "2",
     0,
     "raw C1 OSC and ST in UTF-8"},
    {"xterm-256color",
     {"A\x9b"
      "0;12G",
      "B\x9b"
      "?1;2cC\x90"
      "12H\x9c"
      "D"},
     "A\x0c"
     "BCD",
     0,
     "raw C1 CSI and DCS in UTF-8"},
    {"xterm-256color",
     {"\x9b"
      "A",
      "\xc2\x9b"
      "B",
      "\x8f"
      "D"},
     "\x1e\x1f\x1d",
     0,
     "keys in their C1 forms"},
    {"xterm-256color",
     {"\xe3\x82\x9b\x9b", "D"},
     voicedMark + "\x1d",
     0,
     "0x9B inside a character is text, after it CSI"},
    {"xterm-256color",
     {"\x1b]11;12\x18"
      "3",
      "\x1bP1\x1a"
      "4",
      "\x9d"
      "5\x18"
      "6"},
     "346",
     0,
     "CAN and SUB end a string, the byte after it is typed"},
    {"xterm-256color",
     {"\x1b]11;" + std::string(70000, '1') + "\x07" + "2"},
     "2",
     0,
     "an OSC over 64 KiB is dropped whole"},
    {"xterm-256color",
     {"\x1b]11;rgb:", "1111/2222/3333\x1b\\", "4"},
     "4",
     0,
     "a reply split by 200 ms is still a reply",
     200},
    {"xterm-256color", {"\x1b[?1;", "2c5"}, "5", 0, "a sequence split by 200 ms", 200},
    {"xterm-256color",
     {"\x1b]11;12", "\x1b[A3"},
     "\x1e"
     "3",
     0,
     "a key ends a string left open"},
};

TEST(TerminalInput, ByteSequencesBecomeKeyCodes) {
    for (const Typed& typed : typedKeys) {
        // Names the row in a failure message, since all rows share the two checks below.
        SCOPED_TRACE(typed.what);
        const Outcome outcome = typeInto(typed);
        EXPECT_EQ(outcome.codes, typed.codes);
        EXPECT_EQ(outcome.dropped, typed.dropped);
    }
}

TEST(TerminalInput, EscapeWaitsForTheRestOfASequence) {
    TerminalCharset charset("UTF-8");
    InputDecoder decoder(loadTerminalCapabilities("xterm-256color").keys, charset);
    std::deque<Event> events;
    decoder.feed("\x1b", 100, events);
    EXPECT_TRUE(events.empty());
    // An ASSERT, because the lines below dereference the deadline.
    ASSERT_TRUE(decoder.deadline().has_value());
    // The deadline is the first moment that counts as expired: one millisecond earlier nothing may
    // come out, at the deadline itself the Escape does.
    decoder.expire(*decoder.deadline() - 1, events);
    EXPECT_TRUE(events.empty()) << "a sequence's first byte must not be the Escape key yet";
    decoder.expire(*decoder.deadline(), events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "\x1b");
    EXPECT_FALSE(decoder.deadline().has_value());
}

// A string that never ends: the keys typed after it are taken once it has stopped coming.
// However long it grows while it comes, nothing of it is typed.
TEST(TerminalInput, AStringLeftOpenGivesWayToTheKeysAfterItsPause) {
    TerminalCharset charset("UTF-8");
    InputDecoder decoder(loadTerminalCapabilities("xterm-256color").keys, charset);
    std::deque<Event> events;
    decoder.feed("\x1b]11;rgb:12", 100, events);
    // One millisecond before the first read's wait would end. More of the string puts the deadline
    // off, so the expire at 100 + unfinishedWaitMs finds it still open.
    decoder.feed("34", 100 + InputDecoder::unfinishedWaitMs - 1, events);
    decoder.expire(100 + InputDecoder::unfinishedWaitMs, events);
    EXPECT_TRUE(events.empty()) << "still coming";
    ASSERT_TRUE(decoder.deadline().has_value());
    decoder.expire(*decoder.deadline() - 1, events);
    EXPECT_TRUE(decoder.deadline().has_value());
    decoder.expire(*decoder.deadline(), events);
    EXPECT_FALSE(decoder.deadline().has_value());
    // Only "1" may arrive: giving up the string discards the 12 and 34 it held instead of typing
    // them.
    decoder.feed("1", 5000, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "1");

    // The count below starts again from nothing, without the "1".
    events.clear();
    decoder.feed("\x1bP", 6000, events);
    // 40 reads of 4096 bytes are 163840, well past 64 KiB, so the length of a string must not turn
    // its rest into keys.
    for (int i = 0; i < 40; ++i)
        decoder.feed(std::string(4096, '7'), 6000 + static_cast<std::uint32_t>(i), events);
    // No expire has come between, so this "2" still belongs to the open string. The "3" follows
    // one and is a key.
    decoder.feed("2", 6100, events);
    EXPECT_TRUE(events.empty());
    decoder.expire(6100 + InputDecoder::unfinishedWaitMs, events);
    decoder.feed("3", 8000, events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "3");
}

TEST(TerminalInput, RawC1StringsWhereTheCharacterSetLeavesThemFree) {
    struct Case {
        const char* codeset;
        std::string typed;
        std::string codes;
    };
    // In EUC-JP, 9D to BEL is one string and 90 to 9C another, leaving the 4 between them and the
    // kana A4 A2. In Shift_JIS the same 9D takes 40 as its second byte, and the pair passes
    // through unchanged.
    const Case cases[] = {
        {"EUC-JP",
         "\x9d"
         "11;1/2/3\x07"
         "4\x90"
         "5\x9c"
         "\xa4\xa2",
         "4" + kana},
        {"ISO-8859-1",
         "\x9f"
         "6\x9c"
         "7",
         "7"},
        // 0x9D and 0x90 begin double-byte characters there.
        {"SHIFT_JIS", "\x9d\x40", "\x9d\x40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset);
        TerminalCharset charset(c.codeset);
        // The row proves nothing if the charset works as UTF-8, where these bytes follow other
        // rules.
        ASSERT_FALSE(charset.isUtf8()) << "iconv without " << c.codeset;
        // An empty key table is enough, as no row holds a key sequence.
        InputDecoder decoder({}, charset);
        std::deque<Event> events;
        decoder.feed(c.typed, 0, events);
        std::string codes;
        // Joined before comparing, so the result does not depend on how the text is divided into
        // events.
        for (const Event& event : events)
            codes += event.bytes;
        EXPECT_EQ(codes, c.codes);
        // Bytes swallowed as part of a string are not dropped characters and must not beep.
        EXPECT_EQ(decoder.takeDropped(), 0);
    }
}

TEST(TerminalInput, OtherCodesetsGoThroughIconv) {
    TerminalCharset charset("EUC-JP");
    ASSERT_FALSE(charset.isUtf8()) << "iconv without EUC-JP";
    InputDecoder decoder({}, charset);
    std::deque<Event> events;
    decoder.feed(
        "\xa4\xa2"
        "a\x8e\xb6",
        0, events);  // あ, a, half-width ｶ
    // Text from one read with no key inside it makes a single event: three characters, four bytes
    // in code page 932. 8E lies in the C1 range, but in EUC-JP it begins the two-byte half-width
    // form.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, kana + "a" + halfWidthKa);
    // The way back, as used for output: the single byte B6 grows to 8E B6, so lengths differ
    // between the two encodings.
    EXPECT_EQ(charset.fromCp932(kana + halfWidthKa), "\xa4\xa2\x8e\xb6");
}

}  // namespace
}  // namespace pekemaru::platform

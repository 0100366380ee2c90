// Messages from the page become events only when they are well formed; text becomes
// code page 932, what the code page cannot hold is dropped.

#include <gtest/gtest.h>

#include "platform/codepage/cp932.h"
#include "platform/web/page_input.h"
#include "support/web_screen.h"

namespace pekemaru::testing {
namespace {

using platform::Event;
using platform::EventKind;
using platform::Key;
using platform::PageInput;

// An empty bytes means that no Characters event is expected, and dropped is named only by cases
// that lose something.
struct InputCase {
    const char* label;
    std::string message;
    PageInput::Kind kind;
    std::string bytes;  // of the one Characters event, when there is one
    // Counted in characters, not bytes: the emoji is four bytes of UTF-8 and counts 1, as does the
    // lone lead byte 0xC3.
    int dropped = 0;
};

// Each message is read into an empty queue, and its kind, its count of dropped characters, its
// round and its events are compared. Many refused cases are an accepted one spoiled in a single
// place, such as one byte past maxTextBytes or a clock with the wrong separators, so a failure
// points at one check.
TEST(PageInput, MessagesGiveTheirEventsOrNone) {
    // Messages with zero bytes are given their length, since a string made from the literal alone
    // would stop at the first zero. A round's start has 13 bytes: 1 for the type, 4 for the state
    // and 8 for the clock; the 12-byte case lacks the last digit. Its literal is split before the
    // clock because a \x escape takes in every hex digit that follows, so "\x00" joined to "09"
    // would be read as one escape.
    const std::vector<InputCase> cases{
        {"a typed key", charactersMessage("1"), PageInput::Kind::Events, "1"},
        {"Enter", charactersMessage("\r"), PageInput::Kind::Events, "\r"},
        {"Ctrl+C", charactersMessage("\x03"), PageInput::Kind::Events, "\x03"},
        {"composed kanji", composedMessage("ぺけ丸"), PageInput::Kind::Events,
         platform::cp932(u8"ぺけ丸")},
        {"half-width katakana", charactersMessage("ｶ"), PageInput::Kind::Events, "\xB6"},
        {"an emoji among kanji", composedMessage("丸\xF0\x9F\x98\x80丸"), PageInput::Kind::Events,
         platform::cp932(u8"丸丸"), 1},
        {"only an emoji", charactersMessage("\xF0\x9F\x98\x80"), PageInput::Kind::Dropped, "", 1},
        {"not UTF-8", charactersMessage("\xC3"), PageInput::Kind::Dropped, "", 1},
        {"no text", charactersMessage(""), PageInput::Kind::Ignored, ""},
        {"text too long", composedMessage(std::string(web::maxTextBytes + 1, 'a')),
         PageInput::Kind::Ignored, ""},
        {"text at the limit", composedMessage(std::string(web::maxTextBytes, 'a')),
         PageInput::Kind::Events, std::string(web::maxTextBytes, 'a')},
        {"a key", keyMessage(Key::F12, true), PageInput::Kind::Events, ""},
        {"a key cut short", std::string("\x41\x01", 2), PageInput::Kind::Ignored, ""},
        {"no such key", std::string("\x41\x15\x00", 3), PageInput::Kind::Ignored, ""},
        {"the size", sizeMessage(390, 844, 300), PageInput::Kind::Size, ""},
        {"a size cut short", std::string("\x50\x01\x02", 3), PageInput::Kind::Ignored, ""},
        {"resend", resendMessage(), PageInput::Kind::Resend, ""},
        {"the page gone", std::string("\x61"), PageInput::Kind::PageGone, ""},
        {"empty", std::string(), PageInput::Kind::Ignored, ""},
        {"a game message", std::string("\x03\x00\x00", 3), PageInput::Kind::Ignored, ""},
        {"a server message", std::string("\x70token"), PageInput::Kind::Ignored, ""},
        {"an unused input type", std::string("\x4F\x01"), PageInput::Kind::Ignored, ""},
        {"a round's start",
         std::string("\x62\xCC\x00\x00\x00"
                     "09:41:17",
                     13),
         PageInput::Kind::RoundStart, ""},
        {"a round's start cut short",
         std::string("\x62\xCC\x00\x00\x00"
                     "09:41:1",
                     12),
         PageInput::Kind::Ignored, ""},
        {"a round's start with no clock",
         std::string("\x62\xCC\x00\x00\x00"
                     "09-41-17",
                     13),
         PageInput::Kind::Ignored, ""},
        {"a round's start at 24 o'clock",
         std::string("\x62\xCC\x00\x00\x00"
                     "24:00:00",
                     13),
         PageInput::Kind::Ignored, ""},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::deque<Event> events;
        const PageInput input = platform::readPageMessage(c.message, events);
        EXPECT_EQ(input.kind, c.kind);
        EXPECT_EQ(input.dropped, c.dropped);
        // The round must be there for a round's start and absent for every other kind, including a
        // start that was refused.
        EXPECT_EQ(input.round.has_value(), c.kind == PageInput::Kind::RoundStart);
        if (input.round) {
            // The state is sent lowest byte first: CC 00 00 00 is 12 * 16 + 12 = 204. These values
            // are fixed because just one case in the table is a valid round's start; a second with
            // other numbers would need them as fields of InputCase.
            EXPECT_EQ(input.round->generatorState, 204u);
            EXPECT_EQ(input.round->clock.hours, 9);
            EXPECT_EQ(input.round->clock.minutes, 41);
            EXPECT_EQ(input.round->clock.seconds, 17);
        }
        if (!c.bytes.empty()) {
            // ASSERT, not EXPECT, because events[0] is read next. A text of several characters
            // must still come as one event: the two 丸 left around the emoji are four bytes in a
            // single Characters event.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, EventKind::Characters);
            EXPECT_EQ(events[0].bytes, c.bytes);
        } else if (c.message == keyMessage(Key::F12, true)) {
            // The key case is recognised by its message, since InputCase has no field for a key.
            // Another key added to the table would land in the branch below and fail there.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, EventKind::KeyDown);
            EXPECT_EQ(events[0].key, Key::F12);
            EXPECT_TRUE(events[0].shift);
        } else {
            // Size, resend, page gone and round's start are told by the returned kind alone and
            // leave the queue empty, as ignored and dropped messages do.
            EXPECT_TRUE(events.empty());
        }
    }
}

}  // namespace
}  // namespace pekemaru::testing

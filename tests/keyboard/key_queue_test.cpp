/*
 * Feeds scripted window events to a console and checks which codes its key queue hands back.
 * Events are pushed on the platform, moved into the queue by `pumpEvents`, then read from the
 * front with `pollKey`, where the empty text means that no key text is there. Because pumping and
 * polling are separate steps, the tests can tell what happens when a code arrives from what
 * happens when it is read, which matters for a full queue, for the break code and for a closed
 * window.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"
#include "base/run_signals.h"
#include "keyboard_fixture.h"
#include "support/raised.h"

namespace pekemaru::testing {
namespace {

using platform::EventKind;
using platform::Key;

TEST_F(KeyboardTest, PollWithNothingTypedGivesTheEmptyTextAtOnce) {
    EXPECT_EQ(console.pollKey(), "");
    EXPECT_EQ(platform.waits, 0);
}

// The 256 codes run through the alphabet, so a lost or reordered code would show in the
// comparison. The last one, index 255, is a V (255 % 26 = 21); it finds 255 codes queued, is
// dropped, and makes the one beep.
TEST_F(KeyboardTest, FullQueueKeeps255CodesAndDropsTheNextWithABeep) {
    std::string typed;
    for (int i = 0; i < 256; ++i)
        typed.push_back(static_cast<char>('A' + i % 26));
    platform.push(ScriptedPlatform::characters(typed));
    console.pumpEvents();
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(pollAll(), typed.substr(0, 255));
}

TEST_F(KeyboardTest, KeysBecomeTheirCodes) {
    struct Case {
        const char* name;
        platform::Event event;
        std::string polled;
    };
    const Case cases[] = {
        {"Left", ScriptedPlatform::key(Key::Left), "\x1d"},
        {"Up", ScriptedPlatform::key(Key::Up), "\x1e"},
        {"Right", ScriptedPlatform::key(Key::Right), "\x1c"},
        {"Down", ScriptedPlatform::key(Key::Down), "\x1f"},
        {"Insert", ScriptedPlatform::key(Key::Insert), "\x12"},
        {"Delete gives 127", ScriptedPlatform::key(Key::Delete), "\x7f"},
        {"code 4 typed gives 127", ScriptedPlatform::characters("\x04"), "\x7f"},
        {"Home", ScriptedPlatform::key(Key::Home), "\x0b"},
        {"Shift+Home", ScriptedPlatform::key(Key::Home, true), "\x0c"},
        {"Clear", ScriptedPlatform::key(Key::Clear), "\x0c"},
        {"Execute", ScriptedPlatform::key(Key::Execute), "\r"},
        {"F1 has no text", ScriptedPlatform::key(Key::F1), ""},
        {"F12 has no text", ScriptedPlatform::key(Key::F12), ""},
        {"code 0 gives the empty text", ScriptedPlatform::characters(std::string(1, '\0')), ""},
        {"kana Q", ScriptedPlatform::characters("\xc0"), "\xc0"},
        {"Enter", ScriptedPlatform::characters("\r"), "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.push(c.event);
        console.pumpEvents();
        EXPECT_EQ(console.pollKey(), c.polled);
        // A second poll proves that the event left no further code behind. For the cases that
        // expect the empty text, it shows that nothing was merely delayed.
        EXPECT_EQ(console.pollKey(), "");
    }
}

// Here the shift state comes from separate ShiftDown and ShiftUp events and must be remembered
// between them: the first Home gives 0x0C, the second, after the release, 0x0B.
TEST_F(KeyboardTest, ShiftHeldBeforeHomeErasesTheLine) {
    platform.push(ScriptedPlatform::of(EventKind::ShiftDown));
    platform.push(ScriptedPlatform::key(Key::Home));
    platform.push(ScriptedPlatform::of(EventKind::ShiftUp));
    platform.push(ScriptedPlatform::key(Key::Home));
    console.pumpEvents();
    EXPECT_EQ(pollAll(), "\x0c\x0b");
}

TEST_F(KeyboardTest, DoubleByteCharacterComesAsTwoPolls) {
    platform.push(ScriptedPlatform::typed(u8"あ"));
    console.pumpEvents();
    EXPECT_EQ(console.pollKey(), "\x82");
    EXPECT_EQ(console.pollKey(), "\xa0");
    EXPECT_EQ(console.pollKey(), "");
}

// The request is visible as soon as code 3 is queued, but the break keeps its place in the order:
// the "a" typed before it is still delivered, and the next poll throws.
TEST_F(KeyboardTest, BreakCodeIsRequestedOnArrivalAndBreaksWhenPolled) {
    platform.push(ScriptedPlatform::characters("a\x03"));
    console.pumpEvents();
    EXPECT_TRUE(console.breakPending());
    EXPECT_EQ(console.pollKey(), "a");
    EXPECT_THROW(console.pollKey(), BreakSignal);
}

// Closing is reported once as `ProgramEnd`, by the pump that meets the event; a poll after that
// raises a run error instead.
TEST_F(KeyboardTest, PollAfterTheWindowHasGoneRaises1000) {
    platform.push(ScriptedPlatform::of(EventKind::Close));
    EXPECT_THROW(console.pumpEvents(), ProgramEnd);
    EXPECT_EQ(raisedBy([&] { console.pollKey(); }), errc::objectMissing);
}

TEST_F(KeyboardTest, ClockTextIsTwoDigitsEach) {
    platform.timeOfDay = {9, 5, 3};
    EXPECT_EQ(console.clockText(), "09:05:03");
    platform.timeOfDay = {23, 59, 0};
    EXPECT_EQ(console.clockText(), "23:59:00");
}

}  // namespace
}  // namespace pekemaru::testing

/*
 * Runs console.wait against a scripted platform whose clock is platform.now. Tests queue events
 * for set moments with pushAt, wait, then compare the clock with the expected end. Waits are given
 * in hundredths and the clock counts thousandths, so wait(200) ends at 2000 unless a close or a
 * break ends it sooner.
 */
#include <gtest/gtest.h>

#include "base/run_error.h"
#include "base/run_signals.h"
#include "keyboard_fixture.h"
#include "support/raised.h"

namespace pekemaru::testing {
namespace {

using platform::EventKind;

TEST_F(KeyboardTest, WaitTakesItsTimeBlockingInsteadOfPolling) {
    console.wait(200);
    EXPECT_EQ(platform.now, 2000u);
    // One blocking wait until the deadline, not a loop of polls.
    EXPECT_EQ(platform.waits, 1);
}

TEST_F(KeyboardTest, WaitRangeIs0To3276) {
    // 3276 is the last value accepted; 3277 and -1 raise error 5 before the clock moves.
    const struct {
        int hundredths;
        ErrorNumber error;
        std::uint32_t elapsed;
    } cases[] = {{0, 0, 0}, {3276, 0, 32760}, {3277, 5, 0}, {-1, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hundredths);
        // The clock runs on between cases, so each one is measured from its own start.
        const std::uint32_t start = platform.now;
        EXPECT_EQ(raisedBy([&] { console.wait(c.hundredths); }), c.error);
        EXPECT_EQ(platform.now - start, c.elapsed);
    }
}

TEST_F(KeyboardTest, KeysTypedDuringAWaitStayInOrder) {
    platform.pushAt(300, ScriptedPlatform::characters("1"));
    platform.pushAt(700, ScriptedPlatform::typed(u8"あ"));
    platform.pushAt(900, ScriptedPlatform::characters("2"));
    console.wait(100);
    EXPECT_EQ(platform.now, 1000u);
    EXPECT_EQ(pollAll(), sjis(u8"1あ2"));
}

TEST_F(KeyboardTest, WaitEndsEarlyWhenTheWindowCloses) {
    platform.pushAt(500, ScriptedPlatform::of(EventKind::Close));
    console.wait(200);
    EXPECT_EQ(platform.now, 500u);
    EXPECT_FALSE(console.isOpen());
    // The next statement notices it.
    EXPECT_TRUE(console.eventWaiting());
    EXPECT_THROW(console.pumpEvents(), ProgramEnd);
}

TEST_F(KeyboardTest, BreakCodeAtTheHeadOfTheQueueBreaksTheWait) {
    platform.pushAt(400, ScriptedPlatform::characters("\x03"));
    EXPECT_THROW(console.wait(200), BreakSignal);
    EXPECT_EQ(platform.now, 400u);
    // An empty poll shows that the break code was consumed by the throw.
    EXPECT_EQ(console.pollKey(), "");
}

TEST_F(KeyboardTest, BreakCodeBehindOtherKeysWaitsForTheNextStatement) {
    // With "a" ahead of it, the break only becomes pending.
    platform.pushAt(400, ScriptedPlatform::characters("a\x03"));
    console.wait(100);
    EXPECT_EQ(platform.now, 1000u);
    EXPECT_TRUE(console.breakPending());
}

}  // namespace
}  // namespace pekemaru::testing

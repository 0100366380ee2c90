/*
 * Tests RunControl directly on an open console and a scripted platform, without runProgram around
 * it, so the signals and errors it throws reach the test. step() and line() mark the start of a
 * statement: there waiting events are taken in, and a break or a closed window ends the run.
 * guard() runs statements and turns a raised error into the armed handler's entry, or lets it out
 * when the trap is off or a handler is already running; resume() ends the handler.
 */
#include <gtest/gtest.h>

#include "base/run_error.h"
#include "base/run_signals.h"
#include "console/console.h"
#include "runtime/run_control.h"
#include "runtime/scripted_platform.h"
#include "support/raised.h"

namespace pekemaru::testing {
namespace {

using platform::EventKind;

class RunControlTest : public ::testing::Test {
  protected:
    // Each member below is built from the one before it, so the declaration order is also the
    // order in which they must be constructed.
    ScriptedPlatform platform;
    Console console{platform};
    RunControl run{console};

    void SetUp() override { console.open(); }
};

TEST_F(RunControlTest, StepDispatchesWaitingKeysIntoTheQueue) {
    platform.push(ScriptedPlatform::characters("q"));
    run.step();
    EXPECT_EQ(console.pollKey(), "q");
}

TEST_F(RunControlTest, BreakRequestIsActedOnAtTheNextStatement) {
    run.line(17);
    platform.push(ScriptedPlatform::characters("\x03"));
    EXPECT_THROW(run.line(18), BreakSignal);
    // The break is noticed before the new line is set: it reports line 17.
    EXPECT_EQ(run.currentLine(), 17);
}

TEST_F(RunControlTest, ClosedWindowEndsTheProgramAtTheNextStatement) {
    platform.push(ScriptedPlatform::of(EventKind::Close));
    EXPECT_THROW(run.step(), ProgramEnd);
}

TEST_F(RunControlTest, ManyIdleStatementsLetThePlatformNap) {
    for (int i = 0; i < 10000; ++i)
        run.step();
    // Napping must happen, but not at each of the 10000 statements, which would slow a busy
    // program.
    EXPECT_GT(platform.idles, 0);
    EXPECT_LT(platform.idles, 10000);
}

// Only statements that keep finding the keyboard empty tell the platform that the program
// waits for a key (it may then block): a loop doing other work between its polls must go on.
TEST_F(RunControlTest, OnlyALoopOfEmptyPollsWaitsForAKey) {
    struct Case {
        const char* loop;
        int statementsPerPoll;  // 0: no poll at all
        bool waitsForKey;
    };
    for (const Case c :
         {Case{"the game's polling loops", 2, true}, Case{"a poll alone", 1, true},
          Case{"work with a poll now and then", 8, false}, Case{"work without polls", 0, false}}) {
        SCOPED_TRACE(c.loop);
        platform.idles = 0;
        platform.keyWaits = 0;
        console.takeEmptyPolls();  // none of the case before counts
        for (int i = 1; i <= 10000; ++i) {
            run.step();
            // The first test keeps 0 away from the modulo. With 8, the 10000 statements hold 1250
            // polls, too thinly spread to count as waiting for a key.
            if (c.statementsPerPoll > 0 && i % c.statementsPerPoll == 0) {
                EXPECT_EQ(console.pollKey(), "");
            }
        }
        EXPECT_GT(platform.idles, 0);
        // All or nothing: one idle call reported the wrong way fails the case.
        EXPECT_EQ(platform.keyWaits, c.waitsForKey ? platform.idles : 0);
    }
}

TEST_F(RunControlTest, ReturnRestoresTheCallersLine) {
    run.setLine(14);
    run.callSubroutine([&] {
        run.line(128);
        run.line(139);
    });
    EXPECT_EQ(run.currentLine(), 14);
    EXPECT_EQ(run.openCalls(), 0u);
}

TEST_F(RunControlTest, ReturnWithoutCallRaises3) {
    EXPECT_EQ(raisedBy([&] { run.returnFromSubroutine(); }), errc::returnWithoutCall);
}

TEST_F(RunControlTest, The129thOpenCallRaises32WithoutEnteringTheSubroutine) {
    // Calls left by jumps stay open.
    for (std::size_t i = 0; i < maxOpenCalls; ++i)
        run.openCall();
    bool entered = false;
    // The limit is checked before the body runs, and the refused call is not counted.
    EXPECT_EQ(raisedBy([&] { run.callSubroutine([&] { entered = true; }); }), errc::tooManyCalls);
    EXPECT_FALSE(entered);
    EXPECT_EQ(run.openCalls(), maxOpenCalls);
}

TEST_F(RunControlTest, ArmedTrapEntersTheHandlerWithTheErrorAndLine) {
    run.line(96);
    run.trap().arm(HandlerEntry::LoadFailed);
    const HandlerEntry entry = run.guard([&] {
        run.line(99);
        raise(errc::fileNotFound);
    });
    EXPECT_EQ(entry, HandlerEntry::LoadFailed);
    EXPECT_TRUE(run.trap().handlerRunning());
    EXPECT_EQ(run.trap().errorNumber(), errc::fileNotFound);
    EXPECT_EQ(run.trap().errorLine(), 99);
    // This flag is for errors on their way to the report; an error the handler takes leaves it
    // false.
    EXPECT_FALSE(run.trap().processingError());

    // resume() hands its argument back, which lets the caller choose where to go on.
    EXPECT_EQ(run.resume(ResumePoint::EnterSetName), ResumePoint::EnterSetName);
    EXPECT_FALSE(run.trap().handlerRunning());
    EXPECT_EQ(run.trap().errorNumber(), 0);
    // Still armed: the next failure enters the same handler.
    EXPECT_EQ(run.guard([] { raise(errc::readPastEnd); }), HandlerEntry::LoadFailed);
}

TEST_F(RunControlTest, ErrorInsideTheHandlerGoesToTheReport) {
    run.trap().arm(HandlerEntry::CreateRanking);
    ASSERT_EQ(run.guard([] { raise(errc::readPastEnd); }), HandlerEntry::CreateRanking);
    run.line(171);
    // guard() lets the second error through although the trap was armed, and the running handler
    // is given up with it.
    EXPECT_EQ(raisedBy([&] { run.guard([] { raise(errc::alreadyOpen); }); }), errc::alreadyOpen);
    EXPECT_FALSE(run.trap().handlerRunning());
    EXPECT_TRUE(run.trap().processingError());
    EXPECT_EQ(run.trap().errorNumber(), errc::alreadyOpen);
    EXPECT_EQ(run.trap().errorLine(), 171);
}

TEST_F(RunControlTest, DisarmedTrapSendsErrorsToTheReport) {
    run.trap().arm(HandlerEntry::LoadFailed);
    run.trap().disarm();
    EXPECT_EQ(raisedBy([&] { run.guard([] { raise(errc::fileNotFound); }); }), errc::fileNotFound);
    EXPECT_TRUE(run.trap().processingError());
}

TEST_F(RunControlTest, ResumeOutsideAHandlerRaises20) {
    EXPECT_EQ(raisedBy([&] { run.resume(); }), errc::resumeWithoutHandler);
    // With the trap armed, that error enters the handler.
    run.trap().arm(HandlerEntry::LoadFailed);
    EXPECT_EQ(run.guard([&] { run.resume(); }), HandlerEntry::LoadFailed);
    EXPECT_EQ(run.trap().errorNumber(), errc::resumeWithoutHandler);
}

TEST_F(RunControlTest, ErrorInsideASubroutineLeavesItsCallOpen) {
    run.trap().arm(HandlerEntry::LoadFailed);
    run.line(22);
    const HandlerEntry entry = run.guard([&] {
        run.callSubroutine([&] {
            run.line(99);
            raise(errc::fileNotFound);
        });
    });
    ASSERT_EQ(entry, HandlerEntry::LoadFailed);
    // The error left callSubroutine() without a return, and line(99) had begun inside the
    // subroutine, so handler entry goes back to a count of 1, not 0.
    EXPECT_EQ(run.openCalls(), 1u);
    run.line(145);
    run.resume();
    // Resuming at a point outside the subroutine does not close it.
    EXPECT_EQ(run.openCalls(), 1u);
}

TEST_F(RunControlTest, HandlerEntryGoesBackToTheCallsOfTheFailingStatement) {
    run.trap().arm(HandlerEntry::LoadFailed);
    // This statement begins with no open calls. The failing code opens one without starting a
    // statement, so entry to the handler drops the count from 1 back to 0.
    run.step();
    // A call opened within the failing statement, before any statement of its own ran.
    EXPECT_EQ(run.guard([&] {
        run.openCall();
        raise(errc::fileNotFound);
    }),
              HandlerEntry::LoadFailed);
    EXPECT_EQ(run.openCalls(), 0u);
}

}  // namespace
}  // namespace pekemaru::testing

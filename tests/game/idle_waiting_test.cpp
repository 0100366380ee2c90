// A screen that waits for a key makes the platform block instead of spinning: the
// headless backend counts its wake-ups on the virtual clock, and what ends the block is
// taken by the next poll, at the time it arrived.

#include <gtest/gtest.h>

#include "game_harness.h"
#include "observed_platform.h"

namespace pekemaru::testing {
namespace {

using platform::Event;
using platform::EventKind;
using platform::Key;

Event characters(std::string bytes) {
    return {EventKind::Characters, Key::Left, false, std::move(bytes)};
}

struct IdleScreen {
    const char* name;
    std::vector<std::pair<std::uint32_t, Event>> events;  // at virtual times
    std::uint32_t endsAt;  // the last event: the program ends when it is taken
};

void PrintTo(const IdleScreen& screen, std::ostream* out) {
    *out << screen.name;
}

class IdleWaitingTest : public ::testing::TestWithParam<IdleScreen> {};

TEST_P(IdleWaitingTest, BlocksUntilTheEventThatEndsTheWait) {
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("待", 5));
    writeSetName("QUIZ");
    HeadlessPlatform screen;
    for (const auto& [time, event] : GetParam().events)
        screen.pushAt(time, event);
    ObservedPlatform observed{screen};

    EXPECT_EQ(runGame(observed), 0);

    // Ended by the last event at its own time: no poll was missed, no time passed after it.
    EXPECT_TRUE(screen.windowClosed() || GetParam().events.back().second.kind != EventKind::Close);
    EXPECT_EQ(screen.now(), GetParam().endsAt) << screenDump(screen);
    // Tens of seconds of waiting: a few wake-ups (the opening's waits, one block per
    // screen), and a few thousand statements, where a spinning loop would run millions.
    EXPECT_LE(screen.wakeUps(), 20u);
    EXPECT_LT(observed.eventTests(), 20000u);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, IdleWaitingTest,
    ::testing::Values(IdleScreen{"title", {{30000, characters("q")}}, 30000},
                      IdleScreen{"answer",
                                 {{5000, characters("a")},
                                  {60000, Event{EventKind::Close, Key::Left, false, {}}}},
                                 60000}),
    [](const ::testing::TestParamInfo<IdleScreen>& screenCase) {
        return std::string(screenCase.param.name);
    });

}  // namespace
}  // namespace pekemaru::testing

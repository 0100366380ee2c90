#pragma once

#include <gtest/gtest.h>

#include "game_harness.h"
#include "observed_platform.h"

namespace pekemaru::testing {

// One game in a scratch directory on the headless backend, watched through an observed
// platform and played by a scripted player.
class GameTest : public ::testing::Test {
  protected:
    ScratchDirectory directory;
    HeadlessPlatform screen;
    ObservedPlatform observed{screen};
    Player player;
    RunNotes notes;  // what the program would tell on standard error

    int run() {
        player.attach(screen);
        return runGame(observed, &notes);
    }
    void expectFinished() {
        EXPECT_TRUE(player.finished()) << "waiting for " << player.waitingFor() << "\n"
                                       << screenDump(screen);
    }
};

}  // namespace pekemaru::testing

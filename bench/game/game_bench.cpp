// Processor time of one complete scripted game on the headless backend: opening, title,
// loading, 15 questions, the bonus game, results, name entry, ranking, credits. The
// virtual clock makes every wait and sound take no time, so what is measured is the
// game's own work with the console, the files and statement stepping.

#include <benchmark/benchmark.h>

#include "game_harness.h"

namespace pekemaru::testing {
namespace {

void BM_CompleteGame(benchmark::State& state) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("計測", 30);
    writeQuestionSet("QUIZ", rows);
    for (auto _ : state) {
        state.PauseTiming();
        writeSetName("QUIZ");
        std::remove("RANK.DAT");
        auto screen = std::make_unique<HeadlessPlatform>();
        screen->setLocalTime({11, 22, 33});
        Player player;
        GameRecord record;
        GamePlan plan;
        plan.answerRight = [](int n) { return n % 4 != 0; };
        addGame(player, plan, answersOf(rows), record);
        player.when("credits", creditsShown, [](HeadlessPlatform&) {});
        player.when("opening", openingShown, [](HeadlessPlatform&) {});
        player.attach(*screen);
        state.ResumeTiming();

        benchmark::DoNotOptimize(runGame(*screen));

        state.PauseTiming();
        if (!player.finished()) state.SkipWithError("the scripted game did not finish");
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompleteGame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pekemaru::testing

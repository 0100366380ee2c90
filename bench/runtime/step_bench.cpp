// What statement stepping costs the game's busy loops, on the headless backend.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "console/console.h"
#include "platform/headless/backend.h"
#include "runtime/run_control.h"

namespace {

using namespace pekemaru;

// A headless backend that never decides the program has stalled.
platform::HeadlessPlatform::Options neverStalling() {
    platform::HeadlessPlatform::Options options;
    options.stallPolls = std::numeric_limits<std::uint32_t>::max();
    options.stallIdles = std::numeric_limits<std::uint32_t>::max();
    options.stallClockReads = std::numeric_limits<std::uint32_t>::max();
    return options;
}

// One statement with no event waiting: the check of the event queue and of the break flag.
void stepWithNoEventWaiting(benchmark::State& state) {
    platform::HeadlessPlatform platform(neverStalling());
    Console console(platform);
    console.open();
    RunControl run(console);
    for (auto _ : state) {
        run.step();
    }
}
BENCHMARK(stepWithNoEventWaiting);

// For comparison: the backend's own check, which a statement makes once.
void backendEventWaiting(benchmark::State& state) {
    platform::HeadlessPlatform platform(neverStalling());
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform.eventWaiting());
    }
}
BENCHMARK(backendEventWaiting);

// A key event handed to the backend until the title screen's loop (a statement, then a
// poll) returns its byte.
void keyEventToPoll(benchmark::State& state) {
    platform::HeadlessPlatform platform(neverStalling());
    Console console(platform);
    console.open();
    RunControl run(console);
    platform::Event key;
    key.kind = platform::EventKind::Characters;
    key.bytes = "a";
    for (auto _ : state) {
        platform.push(key);
        std::string polled;
        while (polled.empty()) {
            run.line(17);
            polled = console.pollKey();
        }
        benchmark::DoNotOptimize(polled);
    }
}
BENCHMARK(keyEventToPoll);

}  // namespace

// The window backend's event check, called before every statement of the program, next to
// what it avoids calling each time. Needs a display: run it under tests/support/virtual-x.
// The whole program's figures (first frame, idle processor use, peak memory) come from
// bench/platform/window/measure-window.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/window/backend.h"

namespace {

using pekemaru::platform::WindowPlatform;

std::unique_ptr<WindowPlatform>& window() {
    static std::unique_ptr<WindowPlatform> platform = [] {
        std::string failure;
        return WindowPlatform::open({"pekemaru-bench", 0, false}, failure);
    }();
    return platform;
}

// Nothing waits: the common case of every statement, called through the seam as the
// console calls it.
void eventWaitingWithNothingWaiting(benchmark::State& state) {
    pekemaru::platform::Platform* platform = window().get();
    benchmark::DoNotOptimize(platform);
    if (platform == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    pekemaru::platform::Event event;
    while (platform->takeEvent(event)) {
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(platform->eventWaiting());
}
BENCHMARK(eventWaitingWithNothingWaiting);

// What a check would cost that looked at SDL's queue every time, and that pumped it.
void sdlHasEvents(benchmark::State& state) {
    if (window() == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
}
BENCHMARK(sdlHasEvents);

void sdlPumpEvents(benchmark::State& state) {
    if (window() == nullptr) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}
BENCHMARK(sdlPumpEvents);

}  // namespace

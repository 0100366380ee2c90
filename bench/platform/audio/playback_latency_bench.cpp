// How long a waiting play takes around its sound: from the call to the audio device
// taking the first sample, and from the device taking the last sample to the return
// (which includes the silence that must follow the sound out of the device).
//
// And how long the program's thread spends in the close of the device after the linger
// (a key that arrives then waits that long), and in a next open right after that close.
//
// Needs an audio device; SDL_AUDIODRIVER=dummy gives one that plays in real time into
// nothing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/audio/output.h"

namespace {

using Clock = std::chrono::steady_clock;
using pekemaru::platform::AudioOutput;
using pekemaru::platform::Sound;
using pekemaru::platform::SoundSamples;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A quiet 50 ms sound in the device's format.
Sound shortSound(const AudioOutput& output) {
    auto samples = std::make_shared<SoundSamples>();
    samples->format = output.format();
    const auto frames = static_cast<std::size_t>(output.format().sampleRate / 20);
    samples->samples.assign(frames * static_cast<std::size_t>(output.format().channels), 100);
    Sound sound;
    sound.sampleRate = output.format().sampleRate;
    sound.channels = output.format().channels;
    sound.lengthMs = 50;
    sound.samples = std::move(samples);
    return sound;
}

void WaitingPlay(benchmark::State& state) {
    AudioOutput output;
    if (!output.ready()) {
        state.SkipWithError("no audio output (try SDL_AUDIODRIVER=dummy)");
        return;
    }
    const Sound sound = shortSound(output);
    double toFirstSample = 0;
    double lastSampleToReturn = 0;
    for (auto _ : state) {
        const Clock::time_point called = Clock::now();
        output.playToEnd(sound, 0, sound.lengthMs);
        const Clock::time_point returned = Clock::now();
        const AudioOutput::Progress progress = output.progress();
        toFirstSample += milliseconds(progress.firstFrameTaken - called);
        lastSampleToReturn += milliseconds(returned - progress.lastFrameTaken);
    }
    using benchmark::Counter;
    state.counters["to_first_sample_ms"] = Counter(toFirstSample, Counter::kAvgIterations);
    state.counters["last_sample_to_return_ms"] =
        Counter(lastSampleToReturn, Counter::kAvgIterations);
    state.counters["device_buffer_frames"] = output.deviceBufferFrames();
    state.counters["device_rate"] = output.format().sampleRate;
}
BENCHMARK(WaitingPlay)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void CloseAfterTheLinger(benchmark::State& state) {
    AudioOutput output;
    if (!output.ready()) {
        state.SkipWithError("no audio output (try SDL_AUDIODRIVER=dummy)");
        return;
    }
    const Sound sound = shortSound(output);
    double closeCall = 0;
    double openRightAfter = 0;
    for (auto _ : state) {
        output.playToEnd(sound, 0, sound.lengthMs);
        const Clock::time_point called = Clock::now();
        output.closeIfDue(output.closeDue().value_or(called));
        const Clock::time_point returned = Clock::now();
        output.ready();
        closeCall += milliseconds(returned - called);
        openRightAfter += milliseconds(Clock::now() - returned);
    }
    using benchmark::Counter;
    state.counters["close_call_ms"] = Counter(closeCall, Counter::kAvgIterations);
    state.counters["open_right_after_ms"] = Counter(openRightAfter, Counter::kAvgIterations);
}
BENCHMARK(CloseAfterTheLinger)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

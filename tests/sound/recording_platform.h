/*
 * Stands in for the real platform in the sound tests. Loads, plays, stops and beeps are recorded
 * in public members that tests read and reset, while drawing and input calls do nothing. Time is a
 * plain number: a waiting play advances it, a started play only notes when it will end, and a test
 * moves it on by hand.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/wave_decoder.h"
#include "platform/platform.h"

namespace pekemaru::testing {

// A platform with nothing but its sound calls: waves are read for real (checked and
// measured, not converted), plays are recorded, and a manual clock stands in for the
// speakers.
class RecordingPlatform final : public platform::Platform {
  public:
    // The span as the caller passed it, in milliseconds, and whether it came through playToEnd.
    struct Play {
        std::uint32_t fromMs;
        std::uint32_t toMs;
        bool waited;
    };

    bool audioAvailable = true;
    std::vector<std::string> loads;
    std::vector<Play> plays;
    int stops = 0;
    int beeps = 0;
    std::uint32_t now = 0;

    platform::WaveLoad loadWave(const std::string& path) override {
        // Recorded before the audio check, so refused and failed loads are listed too.
        loads.push_back(path);
        if (!audioAvailable) return {std::nullopt, platform::WaveProblem::NoAudioOutput};
        return platform::loadWaveFile(path, nullptr);
    }
    void playToEnd(const platform::Sound& sound, std::uint32_t from, std::uint32_t to) override {
        plays.push_back({from, to, true});
        // The end is set to the time before the clock moves, so nothing counts as playing once the
        // wait is over, not even a sound started earlier.
        soundEnds_ = now;
        now += platform::playedMilliseconds(sound, from, to);
    }
    void startSound(const platform::Sound& sound, std::uint32_t from, std::uint32_t to) override {
        plays.push_back({from, to, false});
        // Overwrites the end of a sound still playing, as there is one at a time. Started at 0 for
        // 250 ms, it plays at 249 and no longer at 250.
        soundEnds_ = now + platform::playedMilliseconds(sound, from, to);
    }
    void stopSound() override {
        // Counts calls even when nothing is playing, so a test can tell whether the device made a
        // needless one.
        ++stops;
        soundEnds_ = now;
    }
    bool soundPlaying() override { return now < soundEnds_; }
    void beep() override { ++beeps; }
    std::uint32_t milliseconds() override { return now; }

    platform::CellSize cellSize() const override { return {}; }
    void drawRun(int, int, std::span<const platform::DisplayCell>, platform::Rgb) override {}
    void clear(platform::Rgb) override {}
    void scrollUp() override {}
    bool paint(int, int, platform::Rgb) override { return true; }
    void setCaret(bool, int, int) override {}
    void present() override {}
    bool eventWaiting() override { return false; }
    bool takeEvent(platform::Event&) override { return false; }
    bool waitEvent(std::uint32_t) override { return false; }
    platform::TimeOfDay localTime() override { return {}; }
    void showMessage(std::string_view, std::string_view) override {}
    void closeWindow() override {}

  private:
    // Equal to the starting clock, so a new platform is silent.
    std::uint32_t soundEnds_ = 0;
};

}  // namespace pekemaru::testing

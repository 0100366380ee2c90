#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/wave_sound.h"
#include "platform/platform.h"

namespace pekemaru::platform {

// The speakers, through an SDL audio device opened on first use and kept open for the
// run. One sound plays at a time; the alert beep is mixed over it. Shared by the
// backends that have speakers (window, terminal); each holds one.
//
// When no device can be opened (no sound card, no sound server) that is remembered:
// every later call is quick and silent, and loadWave says NoAudioOutput.
class AudioOutput {
  public:
    AudioOutput();
    ~AudioOutput();  // stops what plays and closes the device
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the device if that has not been tried yet; whether it is open.
    bool ready();

    // The format sounds are converted to; meaningful once ready() is true.
    AudioFormat format() const;

    // The sound calls of the platform seam (platform.h), for backends to forward to.
    WaveLoad loadWave(const std::string& path);
    void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs);
    // The same, but `abandon` is asked every few milliseconds while the sound plays; when
    // it says so the sound stops and the call returns at once (the program is to end).
    void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs,
                   const std::function<bool()>& abandon);
    void startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs);
    void stopSound();
    bool soundPlaying();
    void beep();

    // What the device has taken so far, for measurements and tests.
    struct Progress {
        std::uint64_t framesTaken = 0;                          // since the device was opened
        std::chrono::steady_clock::time_point firstFrameTaken;  // of the last sound started
        std::chrono::steady_clock::time_point lastFrameTaken;   // of the last sound finished
    };
    Progress progress() const;

    // Frames the device takes at a time: the unit of its latency.
    int deviceBufferFrames() const;

    struct Shared;  // what the device's thread and the program's thread share

  private:
    enum class State { Untried, Open, Unavailable };
    State state_ = State::Untried;
    std::uint32_t device_ = 0;
    std::unique_ptr<Shared> shared_;
};

}  // namespace pekemaru::platform

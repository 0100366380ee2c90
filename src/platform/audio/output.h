#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/speakers.h"
#include "platform/audio/wave_sound.h"
#include "platform/platform.h"

namespace pekemaru::platform {

// The speakers, through an SDL audio device opened on first use. One sound plays at a
// time; the alert beep is mixed over it. Shared by the backends that have speakers
// (window, terminal); each holds one.
//
// The device's thread wakes every buffer while the device is open, even for silence: once
// what was played has been heard and a short linger has passed, the backend closes it
// (closeIfDue, at the time closeDue gives), and the next sound or beep opens it again in
// the same format.
//
// SDL's close waits for the device's thread to finish its sleep (tens of milliseconds):
// closeIfDue hands the device to a thread of its own that closes it while the program goes
// on. SDL cannot open a device while another of the same driver is being closed, so a
// next open waits for a close still under way, and the destructor for any close.
//
// When no device can be opened (no sound card, no sound server) that is remembered:
// every later call is quick and silent, and loadWave says NoAudioOutput.
class AudioOutput final : public Speakers {
  public:
    AudioOutput();
    ~AudioOutput() override;  // stops what plays and closes the device
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    using Clock = std::chrono::steady_clock;

    // How long the device stays open after what it played has been heard.
    static constexpr auto linger = std::chrono::milliseconds(500);

    // Opens the device if that has not been tried yet, or again after closeIfDue; whether
    // it is open.
    bool ready();

    // Whether the device is open now (its thread runs).
    bool deviceOpen() const { return state_ == State::Open; }
    // When the open device is to be closed if nothing plays meanwhile; nullopt when it is
    // not open.
    std::optional<Clock::time_point> closeDue() const;
    // The same as whole milliseconds from now (0 when due), for a backend's poll timeout.
    std::optional<int> millisecondsUntilClose() const override;
    // Closes the device when `now` is at or past closeDue() and nothing is to be heard;
    // when something still is, the linger starts again. Returns before the close is done.
    void closeIfDue(Clock::time_point now);
    void closeIfDue() override { closeIfDue(Clock::now()); }
    // Whether a close handed over by closeIfDue may still be under way.
    bool closing() const { return closer_.joinable(); }
    // For tests: called on the closing thread just before each close, so that a test can
    // hold a close under way.
    void setBeforeClose(std::function<void()> hook) { beforeClose_ = std::move(hook); }

    // The format sounds are converted to; meaningful once ready() is true.
    AudioFormat format() const;

    // The sound calls of the platform seam (platform.h), for backends to forward to.
    WaveLoad loadWave(const std::string& path) override;
    void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs);
    // The same, but `abandon` is asked every few milliseconds while the sound plays; when
    // it says so the sound stops and the call returns at once (the program is to end).
    void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs,
                   const std::function<bool()>& abandon) override;
    void startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) override;
    void stopSound() override;
    bool soundPlaying() override;
    void beep() override;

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
    enum class State { Untried, Open, Closed, Unavailable };
    bool openDevice(bool firstTime);
    // Waits for a close handed over earlier to end.
    void finishClosing();
    // What is played now is to be heard until `until` (at least).
    void inUseUntil(Clock::time_point until);

    State state_ = State::Untried;
    std::uint32_t device_ = 0;
    Clock::time_point quietFrom_;  // what was played has been heard by then
    std::unique_ptr<Shared> shared_;
    std::function<void()> beforeClose_;
    std::thread closer_;  // closes the device; joined by the next open or the destructor
};

}  // namespace pekemaru::platform

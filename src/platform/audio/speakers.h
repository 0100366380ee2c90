#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace pekemaru::platform {

// What a backend with speakers asks of them: the sound calls of the seam, and the close
// of an idle device at a time the backend's own waits include. Implemented by the SDL
// audio output; the terminal reaches it through the audio module, loaded on first use.
class Speakers {
  public:
    virtual ~Speakers() = default;

    virtual WaveLoad loadWave(const std::string& path) = 0;
    // `abandon` is asked every few milliseconds while the sound plays; when it says so
    // the sound stops and the call returns at once (the program is to end).
    virtual void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs,
                           const std::function<bool()>& abandon) = 0;
    virtual void startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) = 0;
    virtual void stopSound() = 0;
    virtual bool soundPlaying() = 0;
    virtual void beep() = 0;

    // Milliseconds until the idle device is to be closed; nullopt while none is open.
    virtual std::optional<int> millisecondsUntilClose() const = 0;
    // Closes the device once it has been idle long enough; returns before that is done.
    virtual void closeIfDue() = 0;
};

}  // namespace pekemaru::platform

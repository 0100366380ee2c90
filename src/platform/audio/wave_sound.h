#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace pekemaru::platform {

// The audio output's sample format: signed 16-bit samples in native byte order, the
// channels of a frame interleaved.
struct AudioFormat {
    int sampleRate = 48000;
    int channels = 2;

    bool operator==(const AudioFormat&) const = default;
};

// A sound converted to the audio output's format.
struct SoundSamples {
    AudioFormat format;
    std::vector<std::int16_t> samples;

    std::size_t frames() const {
        return samples.size() / static_cast<std::size_t>(format.channels);
    }
};

// The frames [first, last) that a play of `sound` from `fromMs` to `toMs` covers.
struct FrameSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};

inline FrameSpan playedFrames(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    if (!sound.samples) return {};
    const std::size_t frames = sound.samples->frames();
    const auto frameAt = [&](std::uint32_t ms) {
        const std::uint64_t frame =
            std::uint64_t{ms} * static_cast<std::uint64_t>(sound.samples->format.sampleRate) / 1000;
        return static_cast<std::size_t>(std::min<std::uint64_t>(frame, frames));
    };
    const std::size_t first = frameAt(fromMs);
    // The length is rounded down to whole milliseconds: "to the length" means to the end.
    const std::size_t last = toMs >= sound.lengthMs ? frames : frameAt(toMs);
    return {first, std::max(first, last)};
}

// How long a play of `sound` from `fromMs` to `toMs` lasts, for a backend whose clock
// stands in for the speakers.
inline std::uint32_t playedMilliseconds(const Sound& sound, std::uint32_t fromMs,
                                        std::uint32_t toMs) {
    const std::uint32_t end = std::min(toMs, sound.lengthMs);
    return end > fromMs ? end - fromMs : 0;
}

}  // namespace pekemaru::platform

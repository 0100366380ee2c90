#include "platform/audio/wave_decoder.h"

#include "platform/audio/wave_header.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pekemaru::platform {
namespace {

// Sample rates outside these are no sound anyone recorded; a few bytes claiming 1 Hz would
// convert to gigabytes.
constexpr int lowestRate = 1000;
constexpr int highestRate = 384000;

WaveLoad failed(WaveProblem problem) {
    return {std::nullopt, problem};
}

struct FreeWave {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Builds the converter from the file's format to the target's; false when SDL has none
// (more channels than it can mix down, say).
bool buildConverter(SDL_AudioCVT& converter, const SDL_AudioSpec& spec, const AudioFormat& target) {
    return SDL_BuildAudioCVT(&converter, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                             static_cast<Uint8>(target.channels), target.sampleRate) >= 0;
}

// Converts the whole sound in one pass. (SDL's streaming converter drops the last few
// hundred frames when it resamples; the one-pass converter keeps the length.)
std::optional<SoundSamples> convert(const SDL_AudioSpec& spec, const Uint8* bytes,
                                    std::size_t length, const AudioFormat& target) {
    SDL_AudioCVT converter{};
    if (!buildConverter(converter, spec, target)) return std::nullopt;
    // SDL counts in int; a sound that would grow beyond that is not taken.
    const auto growth = static_cast<std::size_t>(std::max(converter.len_mult, 1));
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()) / growth) {
        return std::nullopt;
    }
    std::vector<Uint8> work(std::max<std::size_t>(length * growth, 1));
    std::copy_n(bytes, length, work.begin());
    converter.buf = work.data();
    converter.len = static_cast<int>(length);
    if (converter.needed && SDL_ConvertAudio(&converter) != 0) return std::nullopt;
    const std::size_t converted =
        converter.needed ? static_cast<std::size_t>(converter.len_cvt) : length;

    SoundSamples out;
    out.format = target;
    const std::size_t frameBytes = sizeof(std::int16_t) * static_cast<std::size_t>(target.channels);
    const std::size_t frames = converted / frameBytes;
    out.samples.resize(frames * static_cast<std::size_t>(target.channels));
    if (frames > 0) std::memcpy(out.samples.data(), work.data(), frames * frameBytes);
    return out;
}

// Parses a wave file from `source` (which it closes) and converts it when asked to.
WaveLoad decode(SDL_RWops* source, const AudioFormat* target) {
    if (source == nullptr) return failed(WaveProblem::NotWave);
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(source, 1, &spec, &buffer, &length) == nullptr) {
        return failed(WaveProblem::NotWave);
    }
    const std::unique_ptr<Uint8, FreeWave> owned(buffer);
    const std::size_t frameBytes =
        static_cast<std::size_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes == 0 || spec.freq < lowestRate || spec.freq > highestRate) {
        return failed(WaveProblem::NotWave);
    }
    const std::size_t frames = length / frameBytes;

    Sound sound;
    sound.sampleRate = spec.freq;
    sound.channels = spec.channels;
    sound.lengthMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::uint64_t{frames} * 1000 / static_cast<std::uint64_t>(spec.freq),
        std::numeric_limits<std::uint32_t>::max()));
    if (target != nullptr) {
        std::optional<SoundSamples> samples = convert(spec, buffer, frames * frameBytes, *target);
        if (!samples) return failed(WaveProblem::NotWave);
        sound.samples = std::make_shared<const SoundSamples>(std::move(*samples));
    } else if (SDL_AudioCVT check{}; !buildConverter(check, spec, AudioFormat{})) {
        // A file the audio output could not take is refused here as well.
        return failed(WaveProblem::NotWave);
    }
    return {std::move(sound), WaveProblem::None};
}

}  // namespace

WaveLoad decodeWave(std::span<const std::uint8_t> bytes, const AudioFormat* target) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return failed(WaveProblem::NotWave);
    }
    return decode(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), target);
}

WaveLoad loadWaveFile(const std::string& path, const AudioFormat* target) {
    WaveProblem problem = WaveProblem::None;
    const int fd = openWaveFile(path, problem);
    if (fd < 0) return failed(problem);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const std::unique_ptr<std::FILE, CloseFile> file(fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return failed(WaveProblem::FileUnreadable);
    }
    WaveLoad load = decode(SDL_RWFromFP(file.get(), SDL_FALSE), target);
    if (load.problem == WaveProblem::NotWave && std::ferror(file.get())) {
        return failed(WaveProblem::FileUnreadable);
    }
    return load;
}

}  // namespace pekemaru::platform

/*
 * Turns a wave file, from memory or from disk, into a `Sound` with its rate, channels and length,
 * using SDL. Both entry points wrap their input in an `SDL_RWops` and hand it to `decode`, which
 * loads, measures and, given a target format, converts the samples through an SDL audio stream to
 * 16-bit in native byte order. Without a target the result carries no samples. SDL's buffer, the
 * stream and the `FILE` are each owned by a `unique_ptr`, so early returns release them.
 */
#include "platform/wave_decoder.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace pekemaru::platform {
namespace {

WaveLoad failed(WaveProblem problem) {
    return {std::nullopt, problem};
}

struct FreeWave {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};

struct FreeStream {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using StreamPtr = std::unique_ptr<SDL_AudioStream, FreeStream>;

StreamPtr converterFor(const SDL_AudioSpec& spec, const AudioFormat& target) {
    return StreamPtr(SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                        static_cast<Uint8>(target.channels), target.sampleRate));
}

// Runs the whole of `bytes` through the converter in one go.
std::optional<SoundSamples> convert(const SDL_AudioSpec& spec, const Uint8* bytes,
                                    std::size_t length, const AudioFormat& target) {
    const StreamPtr stream = converterFor(spec, target);
    if (!stream) return std::nullopt;
    constexpr std::size_t chunk = 1 << 20;  // SDL takes int lengths
    for (std::size_t done = 0; done < length;) {
        const std::size_t part = std::min(chunk, length - done);
        if (SDL_AudioStreamPut(stream.get(), bytes + done, static_cast<int>(part)) != 0) {
            return std::nullopt;
        }
        done += part;
    }
    // The stream can hold back input while resampling; flushing releases the tail, which would
    // otherwise be missing from the available bytes.
    if (SDL_AudioStreamFlush(stream.get()) != 0) return std::nullopt;
    SoundSamples out;
    out.format = target;
    const int available = SDL_AudioStreamAvailable(stream.get());
    out.samples.resize(static_cast<std::size_t>(available) / sizeof(std::int16_t));
    const int got = SDL_AudioStreamGet(stream.get(), out.samples.data(), available);
    if (got < 0) return std::nullopt;
    // Whole frames only.
    const std::size_t frameSamples = static_cast<std::size_t>(target.channels);
    const std::size_t samples = static_cast<std::size_t>(got) / sizeof(std::int16_t);
    // With two channels, 7 samples become 6, so no frame lacks a channel.
    out.samples.resize(samples - samples % frameSamples);
    return out;
}

// Parses a wave file from `source` (which it closes) and converts it when asked to.
WaveLoad decode(SDL_RWops* source, const AudioFormat* target) {
    if (source == nullptr) return failed(WaveProblem::NotWave);
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close `source` on failure as well as success, so it must not be touched
    // afterwards.
    if (SDL_LoadWAV_RW(source, 1, &spec, &buffer, &length) == nullptr) {
        return failed(WaveProblem::NotWave);
    }
    const std::unique_ptr<Uint8, FreeWave> owned(buffer);
    const std::size_t frameBytes =
        static_cast<std::size_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes == 0 || spec.freq <= 0) return failed(WaveProblem::NotWave);
    // Integer division drops a partial last frame: 16-bit stereo has 4-byte frames, so 10 bytes
    // count as 2 frames and 8 bytes are converted.
    const std::size_t frames = length / frameBytes;

    Sound sound;
    sound.sampleRate = spec.freq;
    sound.channels = spec.channels;
    // The product needs 64 bits: beyond 4,294,967 frames, about 97 seconds at 44100 Hz, it would
    // overflow 32. Half a second at that rate is 22050 * 1000 / 44100 = 500.
    sound.lengthMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::uint64_t{frames} * 1000 / static_cast<std::uint64_t>(spec.freq),
        std::numeric_limits<std::uint32_t>::max()));
    if (target != nullptr) {
        std::optional<SoundSamples> samples = convert(spec, buffer, frames * frameBytes, *target);
        if (!samples) return failed(WaveProblem::NotWave);
        sound.samples = std::make_shared<const SoundSamples>(std::move(*samples));
    } else if (!converterFor(spec, AudioFormat{})) {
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
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return failed(errno == ENOENT || errno == ENOTDIR ? WaveProblem::FileMissing
                                                          : WaveProblem::FileUnreadable);
    }
    struct stat status {};
    // On Linux a directory can be opened for reading, so a successful open does not prove a
    // regular file.
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        return failed(WaveProblem::FileUnreadable);
    }
    // SDL_FALSE leaves closing to `file`, whose error flag is still needed below.
    WaveLoad load = decode(SDL_RWFromFP(file.get(), SDL_FALSE), target);
    // `decode` reports failed reads as NotWave too; the stream's error flag tells a read error
    // from bad contents.
    if (load.problem == WaveProblem::NotWave && std::ferror(file.get())) {
        return failed(WaveProblem::FileUnreadable);
    }
    return load;
}

}  // namespace pekemaru::platform

#include "platform/audio/output.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <system_error>
#include <vector>

#include "platform/audio/wave_decoder.h"

namespace pekemaru::platform {

namespace {

constexpr int wantedRate = 48000;
constexpr int wantedChannels = 2;
constexpr int wantedBufferFrames = 512;  // about 11 ms: the unit of every delay here
// A sound counts as heard once this many device buffers of silence have followed it
// out: the device has buffers of its own after ours.
constexpr std::size_t silenceBuffersAfterSound = 2;
// Beyond its length, how long a waiting play trusts a device that has stopped taking
// samples before it gives up.
constexpr auto stalledDeviceGrace = std::chrono::seconds(2);
// How often a waiting play asks whether to give up: well inside the 100 ms in which a
// request to end must take effect.
constexpr auto abandonCheckInterval = std::chrono::milliseconds(10);

// Opening audio devices makes some libraries print to standard error (ALSA without a
// card); in the terminal that would land on the game's screen. Sends it to /dev/null
// for the lifetime of the object.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

// A soft tone of our own for the alert: a sine with a quick rise and a smooth fall.
std::vector<std::int16_t> alertTone(const AudioFormat& format) {
    constexpr double frequency = 660.0;
    constexpr double seconds = 0.15;
    constexpr double rise = 0.005;
    constexpr double peak = 0.2 * 32767.0;
    const auto frames = static_cast<std::size_t>(seconds * format.sampleRate);
    std::vector<std::int16_t> tone(frames * static_cast<std::size_t>(format.channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / format.sampleRate;
        const double fall = 1.0 - t / seconds;
        const double envelope = std::min(1.0, t / rise) * fall * fall;
        const double value = peak * envelope * std::sin(2 * std::numbers::pi * frequency * t);
        std::fill_n(tone.begin() + static_cast<std::ptrdiff_t>(i * format.channels),
                    format.channels, static_cast<std::int16_t>(std::lround(value)));
    }
    return tone;
}

std::int16_t mixed(std::int16_t a, std::int16_t b) {
    return static_cast<std::int16_t>(std::clamp(a + b, -32768, 32767));
}

}  // namespace

struct AudioOutput::Shared {
    std::mutex mutex;
    std::condition_variable settled;  // the sound has been heard or stopped

    AudioFormat format;
    std::size_t bufferFrames = 0;
    std::vector<std::int16_t> scratch;  // one device buffer, filled under the lock

    // The sound that plays: frames [next, last) are still to go; then `silenceToGo`
    // frames of silence before it counts as heard. `busy` covers both.
    std::shared_ptr<const SoundSamples> sound;
    std::size_t next = 0;
    std::size_t last = 0;
    std::size_t silenceToGo = 0;
    bool busy = false;
    bool firstFrameTaken = false;
    std::uint64_t playNumber = 0;

    std::vector<std::int16_t> tone;
    std::size_t toneNext = 0;  // == tone.size() while no beep sounds

    Progress progress;

    // Fills `frames` frames of `out`; the device's thread calls it through SDL.
    void take(std::int16_t* out, std::size_t frames) {
        const std::size_t channels = static_cast<std::size_t>(format.channels);
        std::fill_n(out, frames * channels, std::int16_t{0});
        std::size_t done = 0;
        if (sound) {
            const std::size_t n = std::min(frames, last - next);
            if (n > 0 && !firstFrameTaken) {
                firstFrameTaken = true;
                progress.firstFrameTaken = Clock::now();
            }
            std::copy_n(sound->samples.begin() + static_cast<std::ptrdiff_t>(next * channels),
                        n * channels, out);
            next += n;
            done = n;
            if (next == last) {
                sound.reset();
                silenceToGo = silenceBuffersAfterSound * bufferFrames;
                progress.lastFrameTaken = Clock::now();
            }
        }
        if (!sound && busy) {
            silenceToGo -= std::min(silenceToGo, frames - done);
            if (silenceToGo == 0) busy = false;
        }
        const std::size_t toneSamples = std::min(frames * channels, tone.size() - toneNext);
        for (std::size_t i = 0; i < toneSamples; ++i)
            out[i] = mixed(out[i], tone[toneNext + i]);
        toneNext += toneSamples;
        progress.framesTaken += frames;
    }
};

namespace {

void takeFromDevice(void* userdata, Uint8* stream, int length) {
    auto& shared = *static_cast<AudioOutput::Shared*>(userdata);
    bool heard = false;
    {
        const std::lock_guard lock(shared.mutex);
        const std::size_t frameBytes =
            sizeof(std::int16_t) * static_cast<std::size_t>(shared.format.channels);
        const std::size_t frames = static_cast<std::size_t>(length) / frameBytes;
        shared.scratch.resize(frames * static_cast<std::size_t>(shared.format.channels));
        const bool wasBusy = shared.busy;
        shared.take(shared.scratch.data(), frames);
        heard = wasBusy && !shared.busy;
        std::memcpy(stream, shared.scratch.data(), frames * frameBytes);
        std::memset(stream + frames * frameBytes, 0,
                    static_cast<std::size_t>(length) - frames * frameBytes);
    }
    if (heard) shared.settled.notify_all();
}

}  // namespace

AudioOutput::AudioOutput() : shared_(std::make_unique<Shared>()) {}

AudioOutput::~AudioOutput() {
    finishClosing();
    if (state_ == State::Untried || state_ == State::Unavailable) return;
    if (state_ == State::Open) SDL_CloseAudioDevice(device_);  // waits for its thread to end
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::finishClosing() {
    if (closer_.joinable()) closer_.join();
}

bool AudioOutput::ready() {
    if (state_ == State::Untried) {
        state_ = State::Unavailable;
        const QuietStandardError quiet;
        // Started first, SDL would catch SIGINT and SIGTERM for an event queue that a
        // backend without a window never reads; those signals keep their usual effect.
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (!openDevice(true)) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
    } else if (state_ == State::Closed) {
        finishClosing();
        const QuietStandardError quiet;
        // Stays closed when the device has gone meanwhile; the next sound tries again.
        if (!openDevice(false)) return false;
    }
    return state_ == State::Open;
}

bool AudioOutput::openDevice(bool firstTime) {
    SDL_AudioSpec wanted{};
    wanted.freq = firstTime ? wantedRate : shared_->format.sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(firstTime ? wantedChannels : shared_->format.channels);
    wanted.samples = static_cast<Uint16>(firstTime ? wantedBufferFrames : shared_->bufferFrames);
    wanted.callback = takeFromDevice;
    wanted.userdata = shared_.get();
    SDL_AudioSpec obtained{};
    // Opened again, the device takes the format of the first time (SDL converts if it
    // must): the sounds loaded so far were converted to it.
    const int changes = firstTime ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, changes);
    if (device_ == 0) return false;
    // The device's thread does not call back before it is unpaused.
    if (firstTime) {
        shared_->format = {obtained.freq, obtained.channels};
        shared_->bufferFrames = obtained.samples;
        shared_->tone = alertTone(shared_->format);
        shared_->toneNext = shared_->tone.size();
    }
    state_ = State::Open;
    quietFrom_ = Clock::now();
    // It runs from now on, taking silence while nothing plays, so a sound starts within
    // one buffer.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::inUseUntil(Clock::time_point until) {
    quietFrom_ = std::max(quietFrom_, until);
}

std::optional<AudioOutput::Clock::time_point> AudioOutput::closeDue() const {
    if (state_ != State::Open) return std::nullopt;
    return quietFrom_ + linger;
}

std::optional<int> AudioOutput::millisecondsUntilClose() const {
    const std::optional<Clock::time_point> due = closeDue();
    if (!due) return std::nullopt;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1 << 30));
}

void AudioOutput::closeIfDue(Clock::time_point now) {
    if (state_ != State::Open || now < quietFrom_ + linger) return;
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->busy || shared_->toneNext < shared_->tone.size()) {
            quietFrom_ = now;
            return;
        }
    }
    // The device's thread has nothing to play and takes no new sound: the closing thread
    // is the only one that touches this device from now on.
    finishClosing();
    try {
        closer_ = std::thread([device = device_, hook = beforeClose_] {
            // Signals stay with the program's thread, as with SDL's own threads.
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            if (hook) hook();
            SDL_CloseAudioDevice(device);
        });
    } catch (const std::system_error&) {
        SDL_CloseAudioDevice(device_);  // no thread to be had: closed here, as it waits
    }
    device_ = 0;
    state_ = State::Closed;
}

AudioFormat AudioOutput::format() const {
    return shared_->format;
}

int AudioOutput::deviceBufferFrames() const {
    return static_cast<int>(shared_->bufferFrames);
}

WaveLoad AudioOutput::loadWave(const std::string& path) {
    if (!ready()) return {std::nullopt, WaveProblem::NoAudioOutput};
    const AudioFormat target = format();
    return loadWaveFile(path, &target);
}

void AudioOutput::startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    if (!ready()) return;
    const FrameSpan span = playedFrames(sound, fromMs, toMs);
    const bool playable = sound.samples && sound.samples->format == format();
    const std::lock_guard lock(shared_->mutex);
    ++shared_->playNumber;
    shared_->sound.reset();
    shared_->busy = false;
    if (!playable || span.first == span.last) return;
    shared_->sound = sound.samples;
    shared_->next = span.first;
    shared_->last = span.last;
    shared_->busy = true;
    shared_->firstFrameTaken = false;
    inUseUntil(Clock::now() + std::chrono::milliseconds(playedMilliseconds(sound, fromMs, toMs)));
}

void AudioOutput::playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    playToEnd(sound, fromMs, toMs, {});
}

void AudioOutput::playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs,
                            const std::function<bool()>& abandon) {
    startSound(sound, fromMs, toMs);
    if (state_ != State::Open) return;
    std::unique_lock lock(shared_->mutex);
    if (!shared_->busy) return;
    const std::uint64_t mine = shared_->playNumber;
    const auto deadline = Clock::now() +
                          std::chrono::milliseconds(playedMilliseconds(sound, fromMs, toMs)) +
                          stalledDeviceGrace;
    const auto over = [&] { return !shared_->busy || shared_->playNumber != mine; };
    bool settled = false;
    if (abandon) {
        // Looked at between slices: the signal handlers that ask the program to end cannot
        // wake a condition variable.
        while (!settled && Clock::now() < deadline) {
            settled = shared_->settled.wait_until(
                lock, std::min(deadline, Clock::now() + abandonCheckInterval), over);
            if (!settled && abandon()) break;
        }
    } else {
        settled = shared_->settled.wait_until(lock, deadline, over);
    }
    if (!settled) {
        shared_->sound.reset();
        shared_->busy = false;
    }
    inUseUntil(Clock::now());
}

void AudioOutput::stopSound() {
    if (state_ != State::Open) return;
    const std::lock_guard lock(shared_->mutex);
    ++shared_->playNumber;
    shared_->sound.reset();
    shared_->busy = false;
}

bool AudioOutput::soundPlaying() {
    if (state_ != State::Open) return false;
    const std::lock_guard lock(shared_->mutex);
    return shared_->busy;
}

void AudioOutput::beep() {
    if (!ready()) return;
    const std::lock_guard lock(shared_->mutex);
    shared_->toneNext = 0;
    const auto toneFrames = shared_->tone.size() / static_cast<std::size_t>(format().channels);
    inUseUntil(Clock::now() +
               std::chrono::milliseconds(toneFrames * 1000 /
                                         static_cast<std::size_t>(format().sampleRate)));
}

AudioOutput::Progress AudioOutput::progress() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->progress;
}

}  // namespace pekemaru::platform

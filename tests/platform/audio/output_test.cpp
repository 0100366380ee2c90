#include "platform/audio/output.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/wave_fixture.h"

namespace pekemaru {
namespace {

using platform::AudioOutput;
using platform::Sound;

// SDL's disk driver writes every sample the device takes to a file, as fast as it can.
class DiskAudio : public ::testing::Test {
  protected:
    DiskAudio() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder.path() / "output.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }
    ~DiskAudio() override {
        output.reset();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    Sound load(const char* name, const std::vector<std::uint8_t>& wave) {
        testing::writeFile(name, wave);
        platform::WaveLoad loaded = output->loadWave(name);
        EXPECT_EQ(loaded.problem, platform::WaveProblem::None);
        return loaded.sound.value_or(Sound{});
    }

    // Closes the device and returns every sample it took.
    std::vector<std::int16_t> recording() {
        output.reset();
        const std::vector<std::uint8_t> bytes = testing::readFile(folder.path() / "output.raw");
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    testing::WorkingFolder folder;
    std::unique_ptr<AudioOutput> output = std::make_unique<AudioOutput>();
};

// Where `part` first occurs in `whole` at or after `from`, or npos.
std::size_t find(const std::vector<std::int16_t>& whole, const std::vector<std::int16_t>& part,
                 std::size_t from = 0) {
    const auto at = std::search(whole.begin() + static_cast<std::ptrdiff_t>(from), whole.end(),
                                part.begin(), part.end());
    return at == whole.end() ? std::string::npos : static_cast<std::size_t>(at - whole.begin());
}

bool silent(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last) {
    return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(first),
                       samples.begin() + static_cast<std::ptrdiff_t>(last),
                       [](std::int16_t s) { return s == 0; });
}

TEST_F(DiskAudio, AWaitingPlayPutsOutTheWholeSoundBeforeItReturns) {
    ASSERT_TRUE(output->ready());
    const int channels = output->format().channels;
    const std::size_t buffer = static_cast<std::size_t>(output->deviceBufferFrames());
    // Half a second at another rate and with one channel: converted on loading.
    const Sound first = load("first.wav", testing::patternWave(22050, 1, 11025));
    const std::vector<std::int16_t> level(256, 12345);
    const Sound next =
        load("next.wav", testing::waveBytes({1, 1, 48000, 16}, testing::pcm16(level)));
    ASSERT_TRUE(first.samples && next.samples);

    output->playToEnd(first, 0, first.lengthMs);
    output->playToEnd(next, 0, next.lengthMs);
    const std::vector<std::int16_t> heard = recording();

    const std::vector<std::int16_t>& whole = first.samples->samples;
    const std::size_t start = find(heard, whole);
    ASSERT_NE(start, std::string::npos) << "the sound did not reach the device in one piece";
    const std::size_t end = start + whole.size();
    const std::size_t after = find(heard, next.samples->samples, end);
    ASSERT_NE(after, std::string::npos);
    // The next sound could start only once silence had followed the first one out.
    EXPECT_GE((after - end) / static_cast<std::size_t>(channels), 2 * buffer);
    EXPECT_TRUE(silent(heard, end, after));
}

TEST_F(DiskAudio, APlayFromToPutsOutExactlyThatSpan) {
    ASSERT_TRUE(output->ready());
    const auto channels = static_cast<std::size_t>(output->format().channels);
    const auto rate = static_cast<std::size_t>(output->format().sampleRate);
    const Sound sound = load("tone.wav", testing::patternWave(48000, 2, 24000));
    ASSERT_TRUE(sound.samples);

    output->playToEnd(sound, 100, 200);
    const std::vector<std::int16_t> heard = recording();

    const auto& all = sound.samples->samples;
    const std::vector<std::int16_t> span(
        all.begin() + static_cast<std::ptrdiff_t>(rate / 10 * channels),
        all.begin() + static_cast<std::ptrdiff_t>(rate / 5 * channels));
    const std::size_t start = find(heard, span);
    ASSERT_NE(start, std::string::npos);
    // Before the span (if anything) and after it, silence.
    EXPECT_TRUE(start == 0 || silent(heard, start - channels, start));
    EXPECT_TRUE(
        silent(heard, start + span.size(), std::min(heard.size(), start + span.size() + channels)));
}

TEST_F(DiskAudio, TheBeepIsAShortSoftTone) {
    ASSERT_TRUE(output->ready());
    const auto channels = static_cast<std::size_t>(output->format().channels);
    const auto rate = static_cast<double>(output->format().sampleRate);
    const Sound quiet =
        load("quiet.wav", testing::waveBytes({1, 1, 8000, 16}, std::vector<std::uint8_t>(8000, 0)));
    output->beep();
    output->playToEnd(quiet, 0, quiet.lengthMs);  // half a second of silence lets it be heard
    const std::vector<std::int16_t> heard = recording();

    const auto loud = [](std::int16_t s) { return s != 0; };
    const auto first = std::find_if(heard.begin(), heard.end(), loud);
    ASSERT_NE(first, heard.end()) << "no beep was heard";
    const auto last = std::find_if(heard.rbegin(), heard.rend(), loud).base();
    const double seconds = static_cast<double>(last - first) / static_cast<double>(channels) / rate;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 0.3);
    const std::int16_t peak = *std::max_element(first, last);
    EXPECT_GT(peak, 32767 / 20);
    EXPECT_LT(peak, 32767 / 3);
}

TEST_F(DiskAudio, TheDeviceClosesAfterItsLingerAndOpensAgainForTheNextSound) {
    ASSERT_TRUE(output->ready());
    const Sound sound = load("tone.wav", testing::patternWave(48000, 2, 4800));
    ASSERT_TRUE(sound.samples);
    output->playToEnd(sound, 0, sound.lengthMs);
    ASSERT_TRUE(output->deviceOpen());
    const auto due = output->closeDue();
    ASSERT_TRUE(due.has_value());
    EXPECT_GE(*due - AudioOutput::Clock::now(), AudioOutput::linger / 2);

    // Heard, but the linger has not passed: the device stays open for a next sound.
    output->closeIfDue(*due - std::chrono::milliseconds(1));
    EXPECT_TRUE(output->deviceOpen());
    output->closeIfDue(*due);
    EXPECT_FALSE(output->deviceOpen());
    EXPECT_FALSE(output->closeDue().has_value());
    EXPECT_FALSE(output->soundPlaying());

    // The next play opens it again, in the format the sound was converted to.
    output->playToEnd(sound, 0, sound.lengthMs);
    EXPECT_TRUE(output->deviceOpen());
    const std::vector<std::int16_t> heard = recording();
    EXPECT_NE(find(heard, sound.samples->samples), std::string::npos);
}

TEST_F(DiskAudio, ASoundStillPlayingKeepsTheDeviceOpen) {
    // The device takes one buffer each fifth of a second: the sound, twenty seconds long, is
    // still playing when the clock says the device is due to close.
    setenv("SDL_DISKAUDIODELAY", "200", 1);
    ASSERT_TRUE(output->ready());
    const Sound sound = load("long.wav", testing::patternWave(48000, 2, 20 * 48000));
    ASSERT_TRUE(sound.samples);
    output->startSound(sound, 0, sound.lengthMs);
    // Whatever the clock says, a sound not yet heard to its end is not cut off.
    output->closeIfDue(AudioOutput::Clock::now() + std::chrono::hours(1));
    ASSERT_TRUE(output->soundPlaying());
    EXPECT_TRUE(output->deviceOpen());
    output->stopSound();
    output->closeIfDue(AudioOutput::Clock::now() + std::chrono::hours(2));
    EXPECT_FALSE(output->deviceOpen());
}

// Threads of this process, and whether any of its descriptors is open on `file`.
std::size_t threadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator{}));
}
// A joined thread leaves /proc/self/task a moment after the join returns (the kernel wakes
// the joining thread before it has taken the ended one out of the process), so the count
// is read again until it is `expected`, within a bound that only a thread still running
// outlasts.
std::size_t threadCountOnceSettledAt(std::size_t expected) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t count = threadCount();
    while (count != expected && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = threadCount();
    }
    return count;
}
bool openOn(const std::filesystem::path& file) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(fd.path(), error);
        if (!error && std::filesystem::equivalent(target, file, error)) return true;
    }
    return false;
}

// Holds each close of the device until the test lets it go on.
struct HeldClose {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::function<void()> hook() {
        return [this] {
            started.set_value();
            released.wait();
        };
    }
};

TEST_F(DiskAudio, AKeyIsTakenWhileTheDeviceIsStillClosing) {
    ASSERT_TRUE(output->ready());
    const Sound sound = load("tone.wav", testing::patternWave(48000, 2, 4800));
    ASSERT_TRUE(sound.samples);
    HeldClose held;
    output->setBeforeClose(held.hook());
    output->playToEnd(sound, 0, sound.lengthMs);
    const auto due = output->closeDue();
    ASSERT_TRUE(due.has_value());

    output->closeIfDue(*due);
    held.started.get_future().wait();
    // The program's thread is back while the close is held: a key that arrives now is read.
    EXPECT_TRUE(output->closing());
    EXPECT_FALSE(output->deviceOpen());
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(write(keys[1], "x", 1), 1);
    pollfd waiting{keys[0], POLLIN, 0};
    char key = 0;
    EXPECT_EQ(poll(&waiting, 1, 0), 1);
    EXPECT_EQ(read(keys[0], &key, 1), 1);
    EXPECT_EQ(key, 'x');
    close(keys[0]);
    close(keys[1]);

    // The next sound waits for the close to end, then opens the device again.
    held.release.set_value();
    output->setBeforeClose({});
    output->playToEnd(sound, 0, sound.lengthMs);
    EXPECT_FALSE(output->closing());
    EXPECT_TRUE(output->deviceOpen());
    const std::vector<std::int16_t> heard = recording();
    EXPECT_NE(find(heard, sound.samples->samples), std::string::npos);
}

TEST_F(DiskAudio, NoThreadAndNoDeviceOutliveTheOutput) {
    const std::size_t threadsBefore = threadCount();
    const std::filesystem::path file = folder.path() / "output.raw";
    const Sound sound = load("tone.wav", testing::patternWave(48000, 2, 4800));
    ASSERT_TRUE(sound.samples);
    for (const bool closeHandedOver : {false, true}) {
        SCOPED_TRACE(closeHandedOver ? "ended while a close is under way" : "ended while open");
        HeldClose held;
        output->setBeforeClose(held.hook());
        output->playToEnd(sound, 0, sound.lengthMs);
        ASSERT_TRUE(output->deviceOpen());
        EXPECT_TRUE(openOn(file));
        if (closeHandedOver) {
            output->closeIfDue(*output->closeDue());
            held.started.get_future().wait();
        }
        held.release.set_value();
        output.reset();  // the old one ends before the next is made
        output = std::make_unique<AudioOutput>();
        EXPECT_EQ(threadCountOnceSettledAt(threadsBefore), threadsBefore);
        EXPECT_FALSE(openOn(file));
    }
}

TEST_F(DiskAudio, OpeningTheSpeakersLeavesTheSignalsAlone) {
    // In the terminal nothing reads SDL's event queue: SIGTERM must still end the program.
    ASSERT_TRUE(output->ready());
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL);
    }
}

TEST(NoAudioOutput, EverythingIsQuietAndQuick) {
    testing::WorkingFolder folder;
    testing::writeFile("tone.wav", testing::patternWave(8000, 1, 800));
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioOutput output;
    EXPECT_FALSE(output.ready());
    EXPECT_EQ(output.loadWave("tone.wav").problem, platform::WaveProblem::NoAudioOutput);
    output.beep();
    output.playToEnd(Sound{}, 0, 0);
    EXPECT_FALSE(output.soundPlaying());
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace pekemaru

/*
 * Feeds wave files to the decoder and checks what comes back: interleaved 16-bit stereo at 48 kHz
 * when a target format is given, only measurements when the target is null, and a problem value
 * when the input is no playable wave. The earlier tests build their bytes in memory and call
 * decodeWave; the later ones put files, folders, a pipe and links on disk and go through
 * loadWaveFile. Loads that could block run in a forked child, whose exit status carries the result
 * back.
 */
#include "platform/audio/wave_decoder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "support/wave_fixture.h"

namespace pekemaru {
namespace {

using platform::AudioFormat;
using platform::WaveProblem;
using testing::WaveHeader;

constexpr AudioFormat output{48000, 2};

TEST(WaveDecoder, CommonFormsBecomeSixteenBitFramesOfTheOutput) {
    struct Case {
        const char* name;
        WaveHeader header;
        std::vector<std::uint8_t> data;
        std::vector<std::int16_t> expected;  // one sample per frame: both channels hold it
    };
    // Each header is already at 48 kHz, so no resampling blurs the values or changes the frame
    // count. Eight-bit samples are unsigned around 0x80: 0xFF gives (255 - 128) * 256 = 32512 and
    // 0x00 gives -32768.
    const std::vector<Case> cases = {
        {"8-bit mono", {1, 1, 48000, 8}, {0x80, 0xFF, 0x00, 0xC0}, {0, 32512, -32768, 16384}},
        {"16-bit mono",
         {1, 1, 48000, 16},
         testing::pcm16({7, -7, 32767, -32768}),
         {7, -7, 32767, -32768}},
        {"mu-law", {7, 1, 48000, 8}, {0xFF, 0x80, 0x00}, {0, 32124, -32124}},
        {"A-law", {6, 1, 48000, 8}, {0xD5, 0x55, 0xAA}, {8, -8, 32256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::WaveLoad load =
            platform::decodeWave(testing::waveBytes(c.header, c.data), &output);
        ASSERT_EQ(load.problem, WaveProblem::None);
        ASSERT_TRUE(load.sound && load.sound->samples);
        const std::vector<std::int16_t>& got = load.sound->samples->samples;
        ASSERT_EQ(got.size(), 2 * c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            // Conversion goes through floating point: a step either way is the same sound.
            EXPECT_NEAR(got[2 * i], c.expected[i], 2);
            // The tolerance is for the conversion alone; the second channel repeats the first, so
            // it must match exactly.
            EXPECT_EQ(got[2 * i + 1], got[2 * i]);
        }
    }
}

TEST(WaveDecoder, StereoAtTheOutputRateIsTakenAsItIs) {
    const std::vector<std::int16_t> samples = {1, -2, 3, -4, 30000, -30000};
    const platform::WaveLoad load = platform::decodeWave(
        testing::waveBytes({1, 2, 48000, 16}, testing::pcm16(samples)), &output);
    ASSERT_TRUE(load.sound);
    EXPECT_EQ(load.sound->samples->samples, samples);
}

TEST(WaveDecoder, OtherRatesAreResampledAndKeepTheirLength) {
    for (const std::uint32_t rate : {8000u, 11025u, 22050u, 44100u, 96000u}) {
        SCOPED_TRACE(rate);
        // As many frames as the rate make one second, so the same length and output frame count
        // hold for each rate.
        const platform::WaveLoad load =
            platform::decodeWave(testing::patternWave(rate, 1, rate), &output);
        ASSERT_TRUE(load.sound);
        EXPECT_EQ(load.sound->lengthMs, 1000u);
        // The rate reported is the file's own, not the 48000 Hz the samples were converted to.
        EXPECT_EQ(load.sound->sampleRate, static_cast<int>(rate));
        EXPECT_NEAR(static_cast<double>(load.sound->samples->frames()), 48000.0, 2.0);
    }
}

TEST(WaveDecoder, WithoutATargetTheFileIsOnlyMeasured) {
    const platform::WaveLoad load =
        platform::decodeWave(testing::patternWave(8000, 2, 1000), nullptr);
    ASSERT_TRUE(load.sound);
    // 1000 frames / 8000 Hz = 125 ms; a frame covers both channels.
    EXPECT_EQ(load.sound->lengthMs, 125u);
    EXPECT_EQ(load.sound->channels, 2);
    EXPECT_EQ(load.sound->samples, nullptr);
}

TEST(WaveDecoder, ACutOffFilePlaysTheFramesItHolds) {
    std::vector<std::uint8_t> bytes = testing::patternWave(8000, 1, 800);
    bytes.resize(bytes.size() - 401);  // 200 frames and half of another are gone
    const platform::WaveLoad load = platform::decodeWave(bytes, nullptr);
    ASSERT_TRUE(load.sound);
    // 599 / 8 = 74.875, and the part of a millisecond is dropped.
    EXPECT_EQ(load.sound->lengthMs, 74u);  // 599 frames
}

TEST(WaveDecoder, WhatIsNoPlayableWaveIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<std::uint8_t> data(64, 0x11);
    // Nine channels get 72 bytes, four whole 18-byte frames, so a partial frame cannot be the
    // reason for that refusal.
    const std::vector<Case> cases = {
        {"text", {'R', 'I', 'F', 'F', ' ', 'n', 'o'}},
        {"nothing", {}},
        {"unknown format tag", testing::waveBytes({0x63, 1, 8000, 16}, data)},
        {"12-bit samples", testing::waveBytes({1, 1, 8000, 12}, data)},
        {"nine channels", testing::waveBytes({1, 9, 8000, 16}, std::vector<std::uint8_t>(72))},
        {"rate 0", testing::waveBytes({1, 1, 0, 16}, data)},
        {"rate 1 Hz", testing::waveBytes({1, 1, 1, 16}, data)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::decodeWave(c.bytes, &output).problem, WaveProblem::NotWave);
        EXPECT_EQ(platform::decodeWave(c.bytes, nullptr).problem, WaveProblem::NotWave);
    }
}

TEST(WaveDecoder, FilesThatCannotBeReadSayWhy) {
    testing::WorkingFolder folder;
    testing::writeFile("text.wav", {'h', 'i'});
    testing::writeFile("tone.wav", testing::patternWave(8000, 1, 80));
    std::filesystem::create_directory("folder.wav");
    struct Case {
        const char* path;
        WaveProblem problem;
    };
    // A path that leads through a regular file counts as missing, while a folder does exist and so
    // is NotWave.
    for (const Case& c :
         {Case{"tone.wav", WaveProblem::None}, Case{"", WaveProblem::FileMissing},
          Case{"missing.wav", WaveProblem::FileMissing},
          Case{"tone.wav/x.wav", WaveProblem::FileMissing},
          Case{"folder.wav", WaveProblem::NotWave}, Case{"text.wav", WaveProblem::NotWave}}) {
        SCOPED_TRACE(c.path);
        const platform::WaveLoad load = platform::loadWaveFile(c.path, &output);
        EXPECT_EQ(load.problem, c.problem);
        EXPECT_EQ(load.sound.has_value(), c.problem == WaveProblem::None);
    }
}

// The problem a load in a child process gives, or nullopt when it did not come back: a
// load that waits for a writer to appear never ends by itself.
std::optional<WaveProblem> loadInChild(const char* path) {
    const pid_t child = fork();
    if (child == 0) {
        // SIGALRM ends a child that is still waiting after 20 seconds, so the parent's waitpid
        // returns.
        alarm(20);
        // _exit skips the exit handlers and stdio buffers inherited from the test process. The
        // status keeps just eight bits, so the problem's value must fit in 0 to 255.
        _exit(static_cast<int>(platform::loadWaveFile(path, &output).problem));
    }
    int status = 0;
    // The failed fork is tested first because waitpid(-1) would wait for any child. Death by a
    // signal leaves WIFEXITED false and gives nullopt, which equals no WaveProblem and so fails
    // the caller's check.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {};
    return static_cast<WaveProblem>(WEXITSTATUS(status));
}

TEST(WaveDecoder, SpecialFilesAreNoWaveAndNeverWaitForAWriter) {
    testing::WorkingFolder folder;
    // A plain blocking open of a pipe for reading waits until a writer opens it, and none does
    // here. /dev/zero below is the other trap: it has no end to read up to.
    ASSERT_EQ(mkfifo("pipe.wav", 0600), 0);
    std::filesystem::create_symlink("pipe.wav", "to pipe.wav");
    std::filesystem::create_symlink("/dev/zero", "device.wav");
    std::filesystem::create_directory("folder.wav");
    std::filesystem::create_symlink("folder.wav", "to folder.wav");
    for (const char* path :
         {"pipe.wav", "to pipe.wav", "device.wav", "folder.wav", "to folder.wav"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(loadInChild(path), WaveProblem::NotWave);
    }
}

}  // namespace
}  // namespace pekemaru

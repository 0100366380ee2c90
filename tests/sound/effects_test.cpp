// The effects the build generates for the game.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/audio/wave_decoder.h"
#include "support/wave_fixture.h"

namespace pekemaru {
namespace {

// Goes from the last byte to the first, because the highest byte is stored last: bytes 10 00 (hex)
// give 0, then 0 << 8 | 0x10 = 16. The result holds at most four bytes, and at() throws when the
// range runs past the end.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

TEST(Effects, EachIsHalfASecondToASecondOfSixteenBitPcmFromSilenceToSilence) {
    for (const char* name : {"no.wav", "o.wav", "x.wav"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = std::filesystem::path(PEKEMARU_EFFECTS_DIR) / name;
        const std::vector<std::uint8_t> bytes = testing::readFile(path);
        // The fixed offsets below need a plain 44-byte header, with the format chunk directly
        // after the RIFF header.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(littleEndian(bytes, 20, 2), 1u);   // PCM
        EXPECT_EQ(littleEndian(bytes, 34, 2), 16u);  // bits per sample

        // Asks for the file's own sample rate and one channel, so the first and last samples are
        // the two ends of the sound.
        const platform::AudioFormat mono{static_cast<int>(littleEndian(bytes, 24, 4)), 1};
        const platform::WaveLoad load = platform::decodeWave(bytes, &mono);
        ASSERT_TRUE(load.sound && load.sound->samples);
        EXPECT_GE(load.sound->lengthMs, 500u);
        EXPECT_LE(load.sound->lengthMs, 1000u);

        const std::vector<std::int16_t>& samples = load.sound->samples->samples;
        // Compares by magnitude, so a negative swing counts too. The arithmetic is done in int,
        // where the magnitude of -32768 is 32768 and fails the clipping check instead of
        // overflowing.
        const auto peak =
            std::abs(*std::max_element(samples.begin(), samples.end(),
                                       [](int a, int b) { return std::abs(a) < std::abs(b); }));
        EXPECT_GT(peak, 32767 / 4);                 // clearly heard
        EXPECT_LT(peak, 32767);                     // never clipped
        EXPECT_LT(std::abs(samples.front()), 100);  // no click at either end
        EXPECT_LT(std::abs(samples.back()), 100);
    }
}

}  // namespace
}  // namespace pekemaru

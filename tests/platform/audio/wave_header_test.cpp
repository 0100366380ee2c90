// The wave header's measure against the decoder: the same length for every file the game
// ships and for the odd headers found in the wild, and a clear refusal of hostile ones.

#include "platform/audio/wave_header.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/wave_decoder.h"
#include "support/wave_fixture.h"

namespace pekemaru {
namespace {

using platform::WaveProblem;
using Bytes = std::vector<std::uint8_t>;

// `more` must not be `out` itself: a vector cannot insert its own range.
void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// A chunk whose size field says `claimed` (by default the body's size), padded to even.
Bytes chunk(const char* tag, const Bytes& body,
            std::optional<std::uint32_t> claimed = std::nullopt) {
    // Takes exactly four characters, so a shorter name needs its trailing space, as in "fmt ".
    Bytes out(tag, tag + 4);
    testing::putLittleEndian(out, claimed.value_or(static_cast<std::uint32_t>(body.size())), 4);
    append(out, body);
    // The pad follows the body's real size, not the claimed one, and is not counted in the size
    // field: a 7-byte body says 7 but takes 8 + 7 + 1 = 16 bytes in the file.
    if (body.size() % 2 == 1) out.push_back(0);
    return out;
}

// A RIFF file of these chunks; its own size field says `riffSize` when given.
Bytes riff(const std::vector<Bytes>& chunks, std::optional<std::uint32_t> riffSize = {}) {
    // The form name is part of the body, so the default size counts it, but not the eight bytes of
    // the RIFF tag and the size itself.
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        append(body, c);
    Bytes out{'R', 'I', 'F', 'F'};
    testing::putLittleEndian(out, riffSize.value_or(static_cast<std::uint32_t>(body.size())), 4);
    append(out, body);
    return out;
}

// A format chunk's body: tag, channels, rate, block alignment, bits (and more bytes).
Bytes format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
             std::uint16_t blockAlign, std::uint16_t bits, const Bytes& extension = {}) {
    // Without an extension this comes to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. No field is checked
    // against another, which lets the cases below build headers that contradict themselves.
    Bytes out;
    testing::putLittleEndian(out, tag, 2);
    testing::putLittleEndian(out, channels, 2);
    testing::putLittleEndian(out, rate, 4);
    // Bytes per second, derived from the other fields: 8000 * 2 = 16000 for mono16.
    testing::putLittleEndian(out, rate * blockAlign, 4);
    testing::putLittleEndian(out, blockAlign, 2);
    testing::putLittleEndian(out, bits, 2);
    append(out, extension);
    return out;
}

// The extensible form's 24 bytes after the plain ones, standing for `subTag`.
Bytes extensible(std::uint16_t subTag, std::uint16_t cbSize = 22) {
    Bytes out;
    // The default of 22 counts the bytes after this field: 2 of valid bits, 4 of channel mask and
    // 16 of subformat.
    testing::putLittleEndian(out, cbSize, 2);
    testing::putLittleEndian(out, 16, 2);  // valid bits
    testing::putLittleEndian(out, 4, 4);   // channel mask: front centre
    // The tag fills the first two bytes of the 16-byte subformat; the fourteen appended next
    // complete it.
    testing::putLittleEndian(out, subTag, 2);
    append(out,
           {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return out;
}

// Sixteen bytes long; the case with a 14-byte format chunk copies only its front and so loses the
// bits field.
const Bytes mono16 = format(1, 1, 8000, 2, 16);
const Bytes tenthOfASecond(1600, 0x10);  // 800 frames of 16-bit mono at 8 kHz: 100 ms

TEST(WaveHeader, MeasuresOddHeadersAsTheDecoderDoes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::uint32_t> lengthMs;  // nothing: NotWave
        // False leaves out just the comparison with decodeWave; the result of measureWave is still
        // checked.
        bool decoderAgrees = true;
    };
    // The bytes are cut after the sizes were written, so the data chunk still claims 1600 bytes.
    // The measure must go by the 1199 that remain: 599 whole frames, 74.875 ms, given as 74.
    Bytes cut = riff({chunk("fmt ", mono16), chunk("data", tenthOfASecond)});
    cut.resize(cut.size() - 401);  // 200 frames and half of another are gone
    // Ends inside the format chunk: its size says 16 bytes, but 12 are left.
    Bytes cutHeader = riff({chunk("fmt ", mono16)});
    cutHeader.resize(cutHeader.size() - 4);
    // Ends inside the data chunk's header, after the tag and one of the four size bytes.
    Bytes noDataHeader = riff({chunk("fmt ", mono16)});
    append(noDataHeader, {'d', 'a', 't', 'a', 0x10});
    // Lengths are data bytes / block alignment / rate, rounded down: 24-bit stereo has 28800 / 6 =
    // 4800 frames, 100 ms at 48 kHz. A wrong RIFF size changes nothing, and a data size past the
    // end counts only the bytes present. An oversized chunk before the data is refused, since the
    // next header would lie beyond the file: the junk body starts at offset 44, and 44 +
    // 0xFFFFFFF0 in 32 bits would wrap to 28, back inside the format chunk. Empty data is still a
    // sound, of 0 ms.
    const std::vector<Case> cases = {
        {"plain", riff({chunk("fmt ", mono16), chunk("data", tenthOfASecond)}), 100},
        {"stereo 24-bit at 48 kHz",
         riff({chunk("fmt ", format(1, 2, 48000, 6, 24)), chunk("data", Bytes(6 * 4800))}), 100},
        {"8-bit", riff({chunk("fmt ", format(1, 1, 8000, 1, 8)), chunk("data", Bytes(4000))}), 500},
        {"32-bit float",
         riff({chunk("fmt ", format(3, 1, 8000, 4, 32)), chunk("data", Bytes(3200))}), 100},
        {"mu-law", riff({chunk("fmt ", format(7, 1, 8000, 1, 8)), chunk("data", Bytes(800))}), 100},
        {"A-law", riff({chunk("fmt ", format(6, 1, 8000, 1, 8)), chunk("data", Bytes(800))}), 100},
        {"extensible PCM",
         riff({chunk("fmt ", format(0xFFFE, 1, 8000, 2, 16, extensible(1))),
               chunk("data", tenthOfASecond)}),
         100},
        {"format chunk with an 18-byte tail",
         riff({chunk("fmt ", format(1, 1, 8000, 2, 16, {0, 0})), chunk("data", tenthOfASecond)}),
         100},
        {"chunks before, between and after",
         riff({chunk("LIST", Bytes(30, 'x')), chunk("fmt ", mono16), chunk("fact", Bytes(4)),
               chunk("data", tenthOfASecond), chunk("id3 ", Bytes(10))}),
         100},
        {"an odd chunk padded to even",
         riff({chunk("fmt ", mono16), chunk("note", Bytes(7, 'x')), chunk("data", tenthOfASecond)}),
         100},
        {"odd data: the last byte is half a frame",
         riff({chunk("fmt ", mono16), chunk("data", Bytes(1601))}), 100},
        {"RIFF size 0", riff({chunk("fmt ", mono16), chunk("data", tenthOfASecond)}, 0), 100},
        {"RIFF size past the file",
         riff({chunk("fmt ", mono16), chunk("data", tenthOfASecond)}, 0xFFFFFFFF), 100},
        {"cut off in the data", cut, 74},  // 599 frames
        {"data claims 4 GB",
         riff({chunk("fmt ", mono16), chunk("data", tenthOfASecond, 0xFFFFFFFF)}), 100},
        {"data size 0", riff({chunk("fmt ", mono16), chunk("data", {})}), 0},
        {"a chunk before the data claims 4 GB",
         riff({chunk("fmt ", mono16), chunk("junk", Bytes(8), 0xFFFFFFF0),
               chunk("data", tenthOfASecond)}),
         std::nullopt},
        {"no format chunk", riff({chunk("data", tenthOfASecond)}), std::nullopt},
        {"no data chunk", riff({chunk("fmt ", mono16)}), std::nullopt},
        {"the data before the format", riff({chunk("data", tenthOfASecond), chunk("fmt ", mono16)}),
         std::nullopt},
        {"format chunk cut off", cutHeader, std::nullopt},
        {"data header cut off", noDataHeader, std::nullopt},
        {"format chunk of 14 bytes",
         riff({chunk("fmt ", Bytes(mono16.begin(), mono16.begin() + 14)),
               chunk("data", tenthOfASecond)}),
         std::nullopt},
        {"format claims 4 GB", riff({chunk("fmt ", mono16, 0xFFFFFFFF)}), std::nullopt},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, std::nullopt},
        {"RIFF but not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
         std::nullopt},
        {"text", Bytes{'R', 'I', 'F', 'F', ' ', 'n', 'o'}, std::nullopt},
        {"nothing", {}, std::nullopt},
        // Forms whose frames differ in size, or fields that do not hold together.
        {"IMA ADPCM",
         riff({chunk("fmt ", format(0x11, 1, 8000, 256, 4, {2, 0, 0xF9, 0x01})),
               chunk("data", Bytes(512))}),
         std::nullopt, false},
        {"unknown tag",
         riff({chunk("fmt ", format(0x63, 1, 8000, 2, 16)), chunk("data", Bytes(64))}),
         std::nullopt},
        {"extensible of an unknown form",
         riff({chunk("fmt ", format(0xFFFE, 1, 8000, 2, 16, extensible(0x63))),
               chunk("data", Bytes(64))}),
         std::nullopt},
        {"extensible without its tail",
         riff({chunk("fmt ", format(0xFFFE, 1, 8000, 2, 16)), chunk("data", Bytes(64))}),
         std::nullopt},
        {"12-bit", riff({chunk("fmt ", format(1, 1, 8000, 2, 12)), chunk("data", Bytes(64))}),
         std::nullopt},
        {"16-bit float", riff({chunk("fmt ", format(3, 1, 8000, 2, 16)), chunk("data", Bytes(64))}),
         std::nullopt},
        {"no channels", riff({chunk("fmt ", format(1, 0, 8000, 0, 16)), chunk("data", Bytes(64))}),
         std::nullopt},
        {"nine channels",
         riff({chunk("fmt ", format(1, 9, 8000, 18, 16)), chunk("data", Bytes(72))}), std::nullopt},
        {"rate 0", riff({chunk("fmt ", format(1, 1, 0, 2, 16)), chunk("data", Bytes(64))}),
         std::nullopt},
        {"rate 1 Hz", riff({chunk("fmt ", format(1, 1, 1, 2, 16)), chunk("data", Bytes(64))}),
         std::nullopt},
        {"block alignment 0",
         riff({chunk("fmt ", format(1, 1, 8000, 0, 16)), chunk("data", Bytes(64))}), std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::WaveLoad measured = platform::measureWave(c.bytes);
        // Stops the test on a mismatch, because the length is read through measured.sound below
        // whenever one is expected.
        ASSERT_EQ(measured.sound.has_value(), c.lengthMs.has_value());
        EXPECT_EQ(measured.problem, c.lengthMs ? WaveProblem::None : WaveProblem::NotWave);
        if (c.lengthMs) {
            EXPECT_EQ(measured.sound->lengthMs, *c.lengthMs);
        }
        if (!c.decoderAgrees) continue;
        // With no target the decoder only measures, so the two results can be compared field by
        // field.
        const platform::WaveLoad decoded = platform::decodeWave(c.bytes, nullptr);
        EXPECT_EQ(decoded.problem, measured.problem) << "the decoder differs";
        // The EXPECT above does not stop the test on a mismatch, so both sides are checked before
        // either is read.
        if (decoded.sound && measured.sound) {
            EXPECT_EQ(decoded.sound->lengthMs, measured.sound->lengthMs);
            EXPECT_EQ(decoded.sound->sampleRate, measured.sound->sampleRate);
            EXPECT_EQ(decoded.sound->channels, measured.sound->channels);
        }
    }
}

// The game's own sounds (and a few odd ones) measured from their files: the length the
// decoder gives, and the same problem for what is no readable wave file.
TEST(WaveHeader, FilesMeasureAsTheDecoderLoadsThem) {
    testing::WorkingFolder folder;
    // 12345 frames at 11025 Hz last about 1119.7 ms, so both sides must also round alike.
    testing::writeFile("tone.wav", testing::patternWave(11025, 2, 12345));
    // Claims almost 4 GB but holds 1600 bytes of data; both sides must settle on what is there.
    testing::writeFile("huge claim.wav",
                       riff({chunk("fmt ", mono16), chunk("data", tenthOfASecond, 0xFFFFFFFE)}));
    Bytes cut = testing::patternWave(8000, 1, 800);
    cut.resize(cut.size() - 401);
    testing::writeFile("cut.wav", cut);
    testing::writeFile("text.wav", {'h', 'i'});
    std::filesystem::create_directory("folder.wav");
    // Both calls below run in this process with no alarm set, so one that waited for a writer
    // would hang the test.
    ASSERT_EQ(mkfifo("pipe.wav", 0600), 0);
    // The list mixes readable files with ones that must fail. No expected problem is spelled out,
    // as this test checks agreement between the two functions.
    std::vector<std::string> paths = {"tone.wav", "huge claim.wav", "cut.wav",
                                      "text.wav", "folder.wav",     "pipe.wav",
                                      "",         "missing.wav",    "tone.wav/x.wav"};
    for (const char* shipped : {"no.wav", "o.wav", "x.wav"}) {
        const std::string path = std::string(PEKEMARU_DATA_DIR) + "/" + shipped;
        // Without this check an absent file would give the same problem on both sides and pass
        // with nothing measured.
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        paths.push_back(path);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const platform::WaveLoad measured = platform::measureWaveFile(path);
        const platform::WaveLoad decoded = platform::loadWaveFile(path, nullptr);
        EXPECT_EQ(measured.problem, decoded.problem);
        // Once presence is known to be equal, the single check of measured.sound below is enough
        // for both.
        ASSERT_EQ(measured.sound.has_value(), decoded.sound.has_value());
        if (!measured.sound) continue;
        EXPECT_EQ(measured.sound->lengthMs, decoded.sound->lengthMs);
        EXPECT_EQ(measured.sound->sampleRate, decoded.sound->sampleRate);
        EXPECT_EQ(measured.sound->channels, decoded.sound->channels);
        // Two lengths of 0 would agree as well, so this makes sure something was measured. A
        // readable file added to the list must hold at least a millisecond of sound.
        EXPECT_GT(measured.sound->lengthMs, 0u);
    }
}

}  // namespace
}  // namespace pekemaru

// Loads arbitrary bytes as a wave file and checks the outcome: a file is a sound or
// "not a wave file", never anything else; checked only and converted for the audio output
// it gives the same answer and the same measure; the converted samples last as long as
// the file says; and the bytes read from a file give what they give from memory.
//
// The parser is SDL's and carries no coverage instrumentation, so coverage alone would
// not lead the fuzzer into the file's structure. Half of the mutations therefore walk the
// RIFF chunks of the input and set a chunk size or a field of the format chunk to a value
// at the edge of what the parser accepts; the seed corpus holds one file of every format.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/audio/wave_decoder.h"
#include "platform/audio/wave_sound.h"

namespace {

using namespace pekemaru::platform;
using pekemaru::fuzzing::check;

constexpr const char* fuzzer = "wave_decoder_fuzzer";
const std::string scratchFile = "input.wav";

std::uint32_t readLittleEndian(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}
void writeLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A field of a chunk and the values worth trying in it.
struct Field {
    std::size_t offset;  // from the start of the chunk's body
    int bytes;
    std::vector<std::uint32_t> values;
};
const std::vector<Field> formatFields = {
    {0, 2, {0, 1, 2, 3, 6, 7, 0x11, 0x55, 0xFFFE, 0xFFFF}},                          // format tag
    {2, 2, {0, 1, 2, 3, 6, 8, 9, 255, 0xFFFF}},                                      // channels
    {4, 4, {0, 1, 999, 1000, 8000, 44100, 384000, 384001, 0x7FFFFFFF, 0xFFFFFFFF}},  // rate
    {8, 4, {0, 1, 0xFFFFFFFF}},                                                      // bytes/second
    {12, 2, {0, 1, 2, 3, 4, 256, 1024, 2048, 0xFFFF}},                               // block align
    {14, 2, {0, 1, 4, 8, 12, 16, 24, 32, 64, 0xFFFF}},                               // bits/sample
    {16, 2, {0, 2, 20, 22, 32, 0xFFFF}},          // extension size
    {18, 2, {0, 1, 2, 7, 0x1F9, 0x3F4, 0xFFFF}},  // valid bits or samples per block
    {20, 2, {0, 1, 6, 7, 8, 0xFFFF}},             // MS ADPCM: coefficient count
};
const std::vector<std::uint32_t> sizeValues = {
    0, 1, 2, 3, 4, 15, 16, 17, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF7, 0xFFFFFFFF};

// Offsets of the chunk headers after "RIFF size WAVE", in the order they come.
std::vector<std::size_t> chunkHeaders(const std::uint8_t* data, std::size_t size) {
    std::vector<std::size_t> headers;
    std::size_t at = 12;
    while (at + 8 <= size && headers.size() < 64) {
        headers.push_back(at);
        const std::uint64_t length = readLittleEndian(data + at + 4, 4);
        at += 8 + length + (length & 1);
    }
    return headers;
}

std::size_t structuralMutation(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                               std::minstd_rand& random) {
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(random() % static_cast<unsigned>(n));
    };
    const std::vector<std::size_t> headers = chunkHeaders(data, size);
    if (size < 12 || headers.empty()) return 0;
    const std::size_t chunk = headers[pick(headers.size())];
    switch (pick(4)) {
        case 0: {  // a field of the format chunk
            if (std::memcmp(data + chunk, "fmt ", 4) != 0) break;
            const Field& field = formatFields[pick(formatFields.size())];
            const std::size_t at = chunk + 8 + field.offset;
            if (at + static_cast<std::size_t>(field.bytes) > size) break;
            writeLittleEndian(data + at, field.values[pick(field.values.size())], field.bytes);
            return size;
        }
        case 1:  // the size of a chunk, or of the whole file
            writeLittleEndian(data + (pick(3) == 0 ? 4 : chunk + 4),
                              sizeValues[pick(sizeValues.size())], 4);
            return size;
        case 2:  // the file cut within or right after a chunk
            return std::min(size, chunk + pick(std::min<std::size_t>(size - chunk, 64) + 1));
        case 3: {  // a chunk repeated at the end
            const auto after = std::upper_bound(headers.begin(), headers.end(), chunk);
            const std::size_t length = (after == headers.end() ? size : *after) - chunk;
            if (size + length > maxSize) break;
            std::memmove(data + size, data + chunk, length);
            return size + length;
        }
    }
    return 0;
}

// SDL's parser shows the fuzzer no branches: one branch here for every format and outcome
// gives it a reason to keep an input of each (an ADPCM file that decodes, a float file that
// does not) in its corpus.
void noteFormat(const std::uint8_t* data, std::size_t size, bool decoded) {
    static unsigned seen[9][2];
    std::uint32_t tag = 0;
    for (const std::size_t header : chunkHeaders(data, size)) {
        if (std::memcmp(data + header, "fmt ", 4) == 0 && header + 10 <= size) {
            tag = readLittleEndian(data + header + 8, 2);
            break;
        }
    }
    switch (tag) {
        case 1:
            decoded ? ++seen[0][1] : ++seen[0][0];
            break;
        case 2:
            decoded ? ++seen[1][1] : ++seen[1][0];
            break;
        case 3:
            decoded ? ++seen[2][1] : ++seen[2][0];
            break;
        case 6:
            decoded ? ++seen[3][1] : ++seen[3][0];
            break;
        case 7:
            decoded ? ++seen[4][1] : ++seen[4][0];
            break;
        case 0x11:
            decoded ? ++seen[5][1] : ++seen[5][0];
            break;
        case 0xFFFE:
            decoded ? ++seen[6][1] : ++seen[6][0];
            break;
        case 0:
            decoded ? ++seen[7][1] : ++seen[7][0];
            break;
        default:
            decoded ? ++seen[8][1] : ++seen[8][0];
            break;
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    if (random() % 2 == 0) {
        if (const std::size_t mutated = structuralMutation(data, size, maxSize, random)) {
            return mutated;
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pekemaru::fuzzing::enterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const AudioFormat target;
    const WaveLoad measured = decodeWave(bytes, nullptr);
    const WaveLoad converted = decodeWave(bytes, &target);
    check(measured.problem == WaveProblem::None || measured.problem == WaveProblem::NotWave, fuzzer,
          "bytes in memory that are neither a sound nor not a wave");
    check(measured.sound.has_value() == (measured.problem == WaveProblem::None), fuzzer,
          "a problem and a sound");
    check(converted.problem == measured.problem, fuzzer, "conversion decides otherwise");

    if (measured.sound) {
        const Sound& sound = *measured.sound;
        const Sound& playable = *converted.sound;
        check(sound.sampleRate == playable.sampleRate && sound.channels == playable.channels &&
                  sound.lengthMs == playable.lengthMs,
              fuzzer, "conversion measures otherwise");
        check(!sound.samples && playable.samples && playable.samples->format == target, fuzzer,
              "samples where none belong, or none where they do");
        // The converted frames last the file's length, give or take the resampler's
        // rounding (a millisecond, and a few frames at either end).
        const double frames = static_cast<double>(playable.samples->frames());
        const double expected = sound.lengthMs * (target.sampleRate / 1000.0);
        check(frames >= expected - 64 && frames <= expected + target.sampleRate / 1000.0 + 64,
              fuzzer, "converted samples of another length");
    }

    noteFormat(data, size, measured.sound.has_value());

    pekemaru::fuzzing::writeBytes(scratchFile,
                                  std::string_view(reinterpret_cast<const char*>(data), size));
    const WaveLoad fromFile = loadWaveFile(scratchFile, nullptr);
    check(fromFile.problem == measured.problem, fuzzer, "a file decides otherwise");
    if (fromFile.sound) {
        check(fromFile.sound->lengthMs == measured.sound->lengthMs &&
                  fromFile.sound->sampleRate == measured.sound->sampleRate,
              fuzzer, "a file measures otherwise");
    }
    return 0;
}

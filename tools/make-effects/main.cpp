// Writes the game's sound effects no.wav, o.wav and x.wav (16-bit PCM, mono) into the
// folder given as the one argument. Run by the build; the effects are made here rather
// than shipped as recordings.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "effects.h"

namespace {

// Lowest byte first whatever the host's own order: 44100 is 0xAC44, so four bytes come out as 44
// AC 00 00.
void putLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The array holds four characters and the closing null, which is not written. A tag of another
// length does not compile.
void putTag(std::vector<char>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

std::vector<char> waveFile(const std::vector<std::int16_t>& samples) {
    constexpr std::uint32_t channels = 1;
    constexpr std::uint32_t bytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * bytesPerSample);
    std::vector<char> out;
    putTag(out, "RIFF");
    // Counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for the data
    // chunk's head, then the samples. 1000 samples make 2000 data bytes, so 2036 is written.
    putLittleEndian(out, 36 + dataBytes, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, channels, 2);
    putLittleEndian(out, pekemaru::effects::sampleRate, 4);
    // Bytes per second, 44100 * 1 * 2 = 88200; the next field is the bytes of one sample across
    // all channels.
    putLittleEndian(out, pekemaru::effects::sampleRate * channels * bytesPerSample, 4);
    putLittleEndian(out, channels * bytesPerSample, 2);
    putLittleEndian(out, 8 * bytesPerSample, 2);
    putTag(out, "data");
    putLittleEndian(out, dataBytes, 4);
    for (const std::int16_t s : samples)
        putLittleEndian(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

bool write(const std::string& path, const std::vector<std::int16_t>& samples) {
    const std::vector<char> bytes = waveFile(samples);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test below, so that a failure while flushing the last buffered bytes still
    // counts.
    file.close();
    if (!file) std::fprintf(stderr, "make-effects: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-effects FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    namespace fx = pekemaru::effects;
    // The folder must exist already, as opening a file does not create it. The first failure stops
    // the chain, and files written before it stay.
    const bool written = write(folder + "/no.wav", fx::newQuestionChime()) &&
                         write(folder + "/o.wav", fx::rightAnswerSound()) &&
                         write(folder + "/x.wav", fx::wrongAnswerBuzz());
    return written ? 0 : 1;
}

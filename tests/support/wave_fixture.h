#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pekemaru::testing {

// The bytes of a wave file with one fmt chunk and one data chunk.
struct WaveHeader {
    std::uint16_t formatTag = 1;  // 1 PCM, 6 A-law, 7 mu-law
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 48000;
    std::uint16_t bitsPerSample = 16;
};

inline void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::vector<std::uint8_t> waveBytes(const WaveHeader& header,
                                           const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    const auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(t[i]));
    };
    const std::uint32_t blockAlign = header.channels * header.bitsPerSample / 8u;
    tag("RIFF");
    putLittleEndian(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, header.formatTag, 2);
    putLittleEndian(out, header.channels, 2);
    putLittleEndian(out, header.sampleRate, 4);
    putLittleEndian(out, header.sampleRate * blockAlign, 4);
    putLittleEndian(out, blockAlign, 2);
    putLittleEndian(out, header.bitsPerSample, 2);
    tag("data");
    putLittleEndian(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// 16-bit samples as the little-endian bytes of a data chunk.
inline std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out;
    for (const std::int16_t s : samples)
        putLittleEndian(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// A 16-bit wave of `frames` frames whose samples are never 0 and never repeat within
// a few thousand, so that its span can be found in a recording.
inline std::vector<std::uint8_t> patternWave(std::uint32_t sampleRate, std::uint16_t channels,
                                             std::size_t frames) {
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(1000 + (i * 7919) % 20000);
    }
    return waveBytes({1, channels, sampleRate, 16}, pcm16(samples));
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder that is the working directory for the lifetime of the object.
class WorkingFolder {
  public:
    WorkingFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pekemaru-sound-XXXXXX");
        path_ = mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~WorkingFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace pekemaru::testing

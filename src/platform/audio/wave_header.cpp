#include "platform/audio/wave_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

namespace pekemaru::platform {
namespace {

// The rates and channel counts the decoder takes: the same file is refused the same way
// whichever backend measures it.
constexpr std::uint32_t lowestRate = 1000;
constexpr std::uint32_t highestRate = 384000;
constexpr std::uint16_t mostChannels = 8;

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatALaw = 6;
constexpr std::uint16_t formatMuLaw = 7;
constexpr std::uint16_t formatExtensible = 0xFFFE;

// The largest format chunk read: the extensible form is 40 bytes; what follows is ignored.
constexpr std::size_t formatBytesRead = 40;

// The file's bytes from an offset; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t length)>;

WaveLoad failed(WaveProblem problem) {
    return {std::nullopt, problem};
}

std::uint32_t le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t le32(const std::uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

bool isTag(const std::uint8_t* p, const char (&tag)[5]) {
    return std::memcmp(p, tag, 4) == 0;
}

struct Format {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t frameBytes = 0;
};

// The format chunk's body (at most formatBytesRead of it) as a frame size, or nothing for a
// form whose frames are not all one size or whose fields disagree.
std::optional<Format> readFormat(const std::uint8_t* body, std::size_t length) {
    if (length < 16) return std::nullopt;
    std::uint32_t tag = le16(body);
    const std::uint32_t channels = le16(body + 2);
    const std::uint32_t rate = le32(body + 4);
    const std::uint32_t blockAlign = le16(body + 12);
    const std::uint32_t bits = le16(body + 14);
    if (tag == formatExtensible) {
        // cbSize (22 or more), valid bits, channel mask, then the sub-format's GUID, whose
        // first two bytes are the tag it stands for.
        if (length < formatBytesRead || le16(body + 16) < 22) return std::nullopt;
        tag = le16(body + 24);
    }
    bool known = false;
    switch (tag) {
        case formatPcm:
            known = bits == 8 || bits == 16 || bits == 24 || bits == 32;
            break;
        case formatFloat:
            known = bits == 32;
            break;
        case formatALaw:
        case formatMuLaw:
            known = bits == 8;
            break;
        default:
            break;
    }
    if (!known || channels == 0 || channels > mostChannels) return std::nullopt;
    if (rate < lowestRate || rate > highestRate) return std::nullopt;
    const std::uint32_t frameBytes = channels * bits / 8;
    if (blockAlign != frameBytes) return std::nullopt;
    return Format{rate, channels, frameBytes};
}

// Walks the chunks of a file of `size` bytes: the first format chunk, then the first data
// chunk after it. The RIFF chunk's own size is not trusted (writers that stream leave it 0
// or short); the walk goes by the file's end, and chunks of odd size are padded to even.
WaveLoad measure(std::uint64_t size, const ReadAt& read) {
    std::array<std::uint8_t, formatBytesRead> buffer{};
    if (size < 12 || !read(0, buffer.data(), 12)) return failed(WaveProblem::NotWave);
    if (!isTag(buffer.data(), "RIFF") || !isTag(buffer.data() + 8, "WAVE"))
        return failed(WaveProblem::NotWave);
    std::optional<Format> format;
    std::uint64_t at = 12;
    for (int chunk = 0; chunk < waveChunksLookedAt && size - at >= 8; ++chunk) {
        if (!read(at, buffer.data(), 8)) return failed(WaveProblem::NotWave);
        const std::uint64_t chunkBytes = le32(buffer.data() + 4);
        const std::uint64_t body = at + 8;
        const std::uint64_t inFile = size - body;
        if (isTag(buffer.data(), "fmt ") && !format) {
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, formatBytesRead));
            if (wanted > inFile || !read(body, buffer.data(), wanted))
                return failed(WaveProblem::NotWave);
            format = readFormat(buffer.data(), wanted);
            if (!format) return failed(WaveProblem::NotWave);
        } else if (isTag(buffer.data(), "data") && format) {
            // A data chunk that claims more than the file holds is measured as far as
            // the file goes, in whole frames.
            const std::uint64_t frames = std::min(chunkBytes, inFile) / format->frameBytes;
            Sound sound;
            sound.sampleRate = static_cast<int>(format->rate);
            sound.channels = static_cast<int>(format->channels);
            sound.lengthMs = static_cast<std::uint32_t>(frames * 1000 / format->rate);
            return {std::move(sound), WaveProblem::None};
        }
        at = body + chunkBytes + (chunkBytes & 1);
        if (at >= size) break;
    }
    return failed(WaveProblem::NotWave);
}

}  // namespace

WaveLoad measureWave(std::span<const std::uint8_t> bytes) {
    return measure(bytes.size(), [&](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
        if (offset > bytes.size() || length > bytes.size() - offset) return false;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), length, out);
        return true;
    });
}

WaveLoad measureWaveFile(const std::string& path) {
    WaveProblem problem = WaveProblem::None;
    const int fd = openWaveFile(path, problem);
    if (fd < 0) return failed(problem);
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        ::close(fd);
        return failed(WaveProblem::FileUnreadable);
    }
    bool readFailed = false;
    const WaveLoad load = measure(static_cast<std::uint64_t>(status.st_size),
                                  [&](std::uint64_t offset, std::uint8_t* out, std::size_t length) {
                                      std::size_t done = 0;
                                      while (done < length) {
                                          const ssize_t n =
                                              ::pread(fd, out + done, length - done,
                                                      static_cast<off_t>(offset + done));
                                          if (n < 0 && errno == EINTR) continue;
                                          if (n < 0) readFailed = true;
                                          if (n <= 0) return false;
                                          done += static_cast<std::size_t>(n);
                                      }
                                      return true;
                                  });
    ::close(fd);
    if (readFailed) return failed(WaveProblem::FileUnreadable);
    return load;
}

}  // namespace pekemaru::platform

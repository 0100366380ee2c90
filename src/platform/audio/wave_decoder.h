#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/audio/wave_sound.h"
#include "platform/platform.h"

namespace pekemaru::platform {

// Reads the wave file at `path`: PCM of 8 to 32 bits, float, A-law, mu-law and the ADPCM
// forms, any channel count the converter handles (1 to 8) and any rate from 1 kHz to 384 kHz. With
// a `target` the samples are converted to that format; without one the file is only checked and
// measured, for a backend that plays nothing. A file that does not parse is NotWave, never a sound
// of noise.
WaveLoad loadWaveFile(const std::string& path, const AudioFormat* target);

// The same for the bytes of a wave file held in memory.
WaveLoad decodeWave(std::span<const std::uint8_t> bytes, const AudioFormat* target);

}  // namespace pekemaru::platform

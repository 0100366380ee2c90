#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace pekemaru::platform {

// A wave file measured from its header alone, for a backend that plays nothing itself (the
// page plays the file): its rate, channels and length, without decoding a sample and without
// the audio module. Takes the forms whose frames are all one size: PCM of 8, 16, 24 or 32 bits,
// 32-bit float, A-law and mu-law, also inside an extensible format chunk; anything else, and any
// header that does not hold together, is NotWave.
WaveLoad measureWaveFile(const std::string& path);

// The same for the bytes of a wave file held in memory.
WaveLoad measureWave(std::span<const std::uint8_t> bytes);

// Opens `path` for reading as both wave readers do: the open waits for nothing, so a named
// pipe or a device cannot hold the game, and only a plain file is taken (anything else is
// NotWave). The descriptor, or -1 with `problem` set.
int openWaveFile(const std::string& path, WaveProblem& problem);

// Chunks looked at before the data chunk at most: a file of a million empty chunks is no
// sound, and walking it would cost a read each.
inline constexpr int waveChunksLookedAt = 256;

}  // namespace pekemaru::platform

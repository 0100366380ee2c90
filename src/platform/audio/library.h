#pragma once

#include <memory>
#include <string>

#include "platform/audio/speakers.h"
#include "platform/audio/wave_sound.h"

namespace pekemaru::platform {

// SDL's audio as the backends use it: speakers to play on and the wave decoder. The
// program loads it as the audio module when a sound is first asked for (so a game that
// plays none never loads SDL); tests and the window module link it in.
struct AudioLibrary {
    // Speakers whose device opens on first use.
    std::unique_ptr<Speakers> (*openSpeakers)();
    // The decoder of wave_decoder.h.
    WaveLoad (*loadWaveFile)(const std::string& path, const AudioFormat* target);
};

// The library, or nullptr when it cannot be had (then there is no sound). Called at each
// use: a source that loads it does so once.
using AudioSource = const AudioLibrary* (*)();

// The library linked into this program (defined by the audio library itself).
const AudioLibrary* linkedAudio();

// The audio module's entry point: it returns the module's library.
inline constexpr char audioModuleFile[] = "audio.so";
inline constexpr char audioModuleEntry[] = "pekemaru_audio_module";

}  // namespace pekemaru::platform

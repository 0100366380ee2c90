/*
 * Ties the SDL output and the wave decoder into one constant table of function pointers.
 */
#include "platform/audio/library.h"

#include "platform/audio/output.h"
#include "platform/audio/wave_decoder.h"

namespace pekemaru::platform {

namespace {

std::unique_ptr<Speakers> openSpeakers() {
    return std::make_unique<AudioOutput>();
}

}  // namespace

const AudioLibrary* linkedAudio() {
    // Static, so the pointer handed out outlives the call.
    static const AudioLibrary library{openSpeakers, loadWaveFile};
    return &library;
}

}  // namespace pekemaru::platform

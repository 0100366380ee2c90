// The audio module: SDL's audio device and wave decoder, loaded by the program when a
// sound is first asked for by a backend without a window.

#include "platform/audio/library.h"
#include "platform/module_abi.h"

extern "C" const char pekemaru_module_abi[] = PEKEMARU_MODULE_ABI;

// Of the one type every entry has, as the loader calls it; the table is an AudioLibrary.
extern "C" const void* pekemaru_audio_module() {
    return pekemaru::platform::linkedAudio();
}

#include "base/text.h"
#include "game/quiz_routine.h"
#include "game/texts.h"
#include "sound/result_codes.h"

namespace pekemaru {

// Open the wave file under the alias wave1, play it to its end, close it: three statements.
// A command that fails (a missing wave file, no sound output) only leaves the game silent.
void QuizGame::playEffect(std::uint16_t first, std::string_view waveFile) {
    platform::Platform& platform = services_.platform;
    line(first);
    MediaDevice::command(&state_.mediaDevice,
                         join(join(texts::openCommand, waveFile), texts::aliasSuffix), platform);
    noteSilence(waveFile);
    line(static_cast<std::uint16_t>(first + 1));
    MediaDevice::command(&state_.mediaDevice, texts::playCommand, platform);
    line(static_cast<std::uint16_t>(first + 2));
    MediaDevice::command(&state_.mediaDevice, texts::closeCommand, platform);
}

// For the shell, once the program has ended: why an effect was not heard.
void QuizGame::noteSilence(std::string_view waveFile) {
    const auto result = static_cast<MediaResult>(state_.mediaDevice->lastResult);
    switch (result) {
        case MediaResult::Ok:
            return;
        case MediaResult::NoAudioOutput:
            services_.notes.add({std::string(noAudioNote), {}});
            return;
        case MediaResult::FileMissing:
            services_.notes.add({"a sound effect was silent",
                                 FailedOpen{std::string(waveFile), errc::fileNotFound}});
            return;
        default:
            services_.notes.add({"the sound effect %1$s was silent: %2$s",
                                 {},
                                 {std::string(waveFile), std::string(mediaResultText(result))}});
            return;
    }
}

}  // namespace pekemaru

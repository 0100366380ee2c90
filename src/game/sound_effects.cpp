#include "base/text.h"
#include "game/quiz_routine.h"
#include "game/texts.h"

namespace pekemaru {

// Open the wave file under the alias wave1, play it to its end, close it: three statements.
// A command that fails (a missing wave file, no sound output) only leaves the game silent.
void QuizGame::playEffect(std::uint16_t first, std::string_view waveFile) {
    platform::Platform& platform = services_.platform;
    line(first);
    MediaDevice::command(&state_.mediaDevice,
                         join(join(texts::openCommand, waveFile), texts::aliasSuffix), platform);
    line(static_cast<std::uint16_t>(first + 1));
    MediaDevice::command(&state_.mediaDevice, texts::playCommand, platform);
    line(static_cast<std::uint16_t>(first + 2));
    MediaDevice::command(&state_.mediaDevice, texts::closeCommand, platform);
}

}  // namespace pekemaru

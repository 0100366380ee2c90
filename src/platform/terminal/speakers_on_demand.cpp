/*
 * Asks the audio source once and remembers the outcome, so a missing library gives nullptr without
 * another attempt.
 */
#include "platform/terminal/speakers_on_demand.h"

namespace pekemaru::platform {

Speakers* SpeakersOnDemand::get() {
    if (!asked_) {
        asked_ = true;
        if (const AudioLibrary* library = source_ != nullptr ? source_() : nullptr)
            speakers_ = library->openSpeakers();
    }
    return speakers_.get();
}

}  // namespace pekemaru::platform

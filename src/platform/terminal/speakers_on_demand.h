#pragma once

#include <memory>

#include "platform/audio/library.h"

namespace pekemaru::platform {

// The speakers of a backend that may never play a sound: taken from `source` when a sound
// is first loaded, so that a game without sound never loads the audio library. Without a
// source, or when it has none, there is no sound.
class SpeakersOnDemand {
  public:
    explicit SpeakersOnDemand(AudioSource source) : source_(source) {}

    // The speakers, asked for on the first call; nullptr when there are none.
    Speakers* get();
    // The speakers if they have been asked for; a sound that plays was loaded through them.
    Speakers* opened() const { return speakers_.get(); }

  private:
    AudioSource source_;
    bool asked_ = false;
    std::unique_ptr<Speakers> speakers_;
};

}  // namespace pekemaru::platform

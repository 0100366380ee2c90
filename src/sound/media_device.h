#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "sound/command_interpreter.h"

namespace pekemaru {

class MediaDevice;

// The variable that holds the device: empty until MediaDevice::create fills it, then
// filled for the rest of the run.
using MediaSlot = std::optional<MediaDevice>;

// The media command device: the game sends it command texts (see CommandInterpreter) and
// it keeps the outcome of the last one. A command that fails is only recorded; misuse of
// the device itself raises.
class MediaDevice {
  public:
    std::uint32_t lastResult = 0;  // 0, or the MediaResult of the last command's failure
    std::string returnText;        // what the last command returned, at most 255 bytes

    // Puts a new device into `slot`. Raises 1003 without a slot, 1001 when the slot already
    // holds a device (which stays as it was), 1004 when there is no memory for it.
    static void create(MediaSlot* slot);

    // Has the device in `slot` carry out `text` (up to its first zero byte, as the text
    // handed over is zero-terminated) and records the outcome in it. Returns when the
    // command is done: for "play ... wait" when the sound has been heard. Raises 1003
    // without a slot and 1000 when the slot is empty, before anything is carried out, and
    // 1004 when there is no memory for the command or its outcome. (The slot can hold
    // nothing but a device, so 1002 cannot arise, and neither can 27.)
    static void command(MediaSlot* slot, std::string_view text, platform::Platform& platform);

  private:
    CommandInterpreter interpreter_;
};

}  // namespace pekemaru

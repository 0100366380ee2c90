/*
 * Passes the alert on to the platform, which sounds it.
 */
#include "sound/system_beep.h"

namespace pekemaru {

void systemBeep(platform::Platform& platform) {
    platform.beep();
}

}  // namespace pekemaru

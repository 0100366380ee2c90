#pragma once

#include <cstdint>

namespace pekemaru::platform {

// Alerts closer together than a tenth of a second are heard as one: a flood of refused
// keys must not become a flood of bells.
class BeepSpacing {
  public:
    static constexpr std::uint32_t gapMs = 100;

    // Whether an alert asked for at `nowMs` (a wrapping millisecond counter) is to sound.
    bool due(std::uint32_t nowMs) {
        if (sounded_ && nowMs - lastMs_ < gapMs) return false;
        sounded_ = true;
        lastMs_ = nowMs;
        return true;
    }

  private:
    bool sounded_ = false;
    std::uint32_t lastMs_ = 0;
};

}  // namespace pekemaru::platform

#include "files/random.h"

#include <bit>
#include <cmath>

#include "files/number_rules.h"

namespace pekemaru {

namespace {

constexpr std::uint32_t multiplierLow = 0x4155;
constexpr std::uint32_t multiplierHigh = 0x7AB3;
constexpr std::uint32_t increment = 0x4C19ABE3;

}  // namespace

// A 16-bit multiply-add in two halves: the high half of the low product is not carried
// into the upper half, so this is not the same as state * 0x7AB34155 + increment.
void Random::step() {
    std::uint32_t low = state_ & 0xFFFF;
    std::uint32_t high = state_ >> 16;
    std::uint32_t upper = (multiplierLow * high + multiplierHigh * low) & 0xFFFF;
    std::uint32_t lower = (multiplierLow * low) & 0xFFFF;
    state_ = ((upper << 16) + lower + increment);
}

// The upper 23 bits of the state as a fraction; exact in a Single.
float Random::draw() const {
    return static_cast<float>(state_ >> 9) / 8388608.0f;
}

float Random::next(double x) {
    float argument = roundToSingle(x);
    std::uint32_t bits = std::bit_cast<std::uint32_t>(argument);
    bool beyondRange = !std::isfinite(argument);  // counts as positive, without an error
    if ((bits & 0x8000'0000u) && !beyondRange) {
        state_ = (bits << 16) | (bits >> 16);
        step();
    } else if (bits != 0) {
        step();
    }
    float result = draw();
    while (result == 0) {
        step();
        result = draw();
    }
    return result;
}

void Random::mixSeed(std::int32_t n) {
    state_ ^= static_cast<std::uint32_t>(n);
}

}  // namespace pekemaru

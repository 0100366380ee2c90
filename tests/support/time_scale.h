// How much longer than on a quiet machine the end-to-end tests' waits for a screen, a
// window or an end may take: PEKEMARU_TEST_TIME_SCALE (a number, 1 when unset), which
// ./test raises when the machine is loaded. Only the bounds of waits for what must come
// scale; what a test checks never depends on it.
#pragma once

#include <chrono>
#include <cstdlib>

namespace pekemaru::testing {

inline double testTimeScale() {
    static const double scale = [] {
        const char* text = std::getenv("PEKEMARU_TEST_TIME_SCALE");
        const double value = text != nullptr ? std::strtod(text, nullptr) : 1.0;
        return value >= 1.0 && value <= 100.0 ? value : 1.0;
    }();
    return scale;
}

// `bound` times the scale.
template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> bound) {
    return std::chrono::milliseconds(static_cast<long long>(
        std::chrono::duration<double, std::milli>(bound).count() * testTimeScale()));
}

inline int scaledMs(int milliseconds) {
    return static_cast<int>(scaled(std::chrono::milliseconds(milliseconds)).count());
}

}  // namespace pekemaru::testing

#include <cstdint>
#include <string>

#include "base/run_error.h"
#include "base/run_signals.h"
#include "console/console.h"

namespace pekemaru {

void Console::wait(int hundredths) {
    requireRange(hundredths, 0, 3276);
    const auto duration = static_cast<std::uint32_t>(hundredths) * 10u;
    const std::uint32_t start = platform_.milliseconds();
    platform::Event event;
    // Blocks in the event queue until the next event or the deadline: the timing stays that
    // of the millisecond counter without keeping a processor busy.
    while (open_ && platform_.milliseconds() - start < duration) {
        platform_.waitEvent(start + duration);
        while (platform_.takeEvent(event)) {
            dispatch(event);
            // A closed window ends the wait at once; the next statement ends the program.
            if (!open_) return;
            if (!keys_.empty() && keys_.front() == keycode::breakKey) {
                keys_.clear();
                throw BreakSignal{};
            }
        }
    }
}

std::string Console::clockText() {
    const platform::TimeOfDay now = fixedClock_ ? *fixedClock_ : platform_.localTime();
    std::string text;
    for (const int part : {now.hours, now.minutes, now.seconds}) {
        if (!text.empty()) text.push_back(':');
        const int value = part < 0 ? 0 : part % 100;
        text.push_back(static_cast<char>('0' + value / 10));
        text.push_back(static_cast<char>('0' + value % 10));
    }
    return text;
}

}  // namespace pekemaru

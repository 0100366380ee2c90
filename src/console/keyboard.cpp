#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/run_error.h"
#include "base/run_signals.h"
#include "console/console.h"

namespace pekemaru {

namespace {

using platform::Key;

// The codes of the keys that produce no character, in the order of platform::Key;
// nullopt: the key adds nothing (F1 to F12 have no text assigned).
constexpr std::array<std::optional<std::uint8_t>, 21> keyCodes{{
    29,            // Left
    30,            // Up
    28,            // Right
    31,            // Down
    18,            // Insert
    4,             // Delete
    11,            // Home (12 with Shift)
    12,            // Clear
    13,            // Execute
    std::nullopt,  // F1
    std::nullopt,  // F2
    std::nullopt,  // F3
    std::nullopt,  // F4
    std::nullopt,  // F5
    std::nullopt,  // F6
    std::nullopt,  // F7
    std::nullopt,  // F8
    std::nullopt,  // F9
    std::nullopt,  // F10
    std::nullopt,  // F11
    std::nullopt,  // F12
}};
static_assert(static_cast<std::size_t>(Key::F12) + 1 == keyCodes.size());

constexpr std::uint8_t shiftHomeCode = 12;

// How long one blocking wait for events may last before it is renewed.
constexpr std::uint32_t longWaitMs = 60 * 60 * 1000;

}  // namespace

void Console::queueKey(std::uint8_t code) {
    // The break is requested as it arrives, whether or not the queue has room for it.
    if (code == keycode::breakKey) breakRequested_ = true;
    if (!keys_.push(code)) platform_.beep();
}

void Console::dispatch(const platform::Event& event) {
    using platform::EventKind;
    switch (event.kind) {
        case EventKind::Characters:
            for (const char byte : event.bytes)
                queueKey(static_cast<std::uint8_t>(byte));
            break;
        case EventKind::KeyDown: {
            const auto index = static_cast<std::size_t>(event.key);
            if (index >= keyCodes.size() || !keyCodes[index]) break;
            const bool shifted = event.shift || shiftDown_;
            queueKey(event.key == Key::Home && shifted ? shiftHomeCode : *keyCodes[index]);
            break;
        }
        case EventKind::ShiftDown:
            shiftDown_ = true;
            break;
        case EventKind::ShiftUp:
            shiftDown_ = false;
            break;
        case EventKind::CtrlDown:
            ctrlDown_ = true;
            break;
        case EventKind::CtrlUp:
            ctrlDown_ = false;
            break;
        case EventKind::Repaint:
            repaint();
            break;
        case EventKind::FocusGained:
        case EventKind::FocusLost:
            hasFocus_ = event.kind == EventKind::FocusGained;
            if (open_ && caretOn_) {
                showCaret();
                platform_.present();
            }
            break;
        case EventKind::DoubleClick:
            break;
        case EventKind::Close:
            // The window has gone; whoever dispatched the event ends the program.
            open_ = false;
            break;
    }
}

void Console::pumpEvents() {
    platform::Event event;
    while (open_ && platform_.takeEvent(event))
        dispatch(event);
    if (!open_) throw ProgramEnd{0};
}

bool Console::takeBreakRequest() {
    const bool requested = breakRequested_;
    breakRequested_ = false;
    return requested;
}

void Console::awaitEvents() {
    if (!open_) throw ProgramEnd{0};
    if (!platform_.eventWaiting()) platform_.waitEvent(platform_.milliseconds() + longWaitMs);
    pumpEvents();
}

std::string Console::pollKey() {
    requireOpen();
    if (keys_.empty()) {
        ++emptyPolls_;
        return {};
    }
    const std::uint8_t code = keys_.take();
    switch (code) {
        case keycode::breakKey:
            throw BreakSignal{};
        case 0:
            return {};
        case keycode::deleteKey:
            return std::string(1, '\x7f');
        default:
            return std::string(1, static_cast<char>(code));
    }
}

std::uint8_t Console::nextCode() {
    while (keys_.empty())
        awaitEvents();
    const std::uint8_t code = keys_.take();
    if (code == keycode::breakKey) throw BreakSignal{};
    return code;
}

void Console::waitForKeyOrClick() {
    platform::Event event;
    while (keys_.empty()) {
        if (!open_) throw ProgramEnd{0};
        if (!platform_.eventWaiting()) platform_.waitEvent(platform_.milliseconds() + longWaitMs);
        // One event at a time: the wait ends with the event that brought a key or the click.
        while (platform_.takeEvent(event)) {
            dispatch(event);
            if (!open_) throw ProgramEnd{0};
            if (event.kind == platform::EventKind::DoubleClick || !keys_.empty()) return;
        }
    }
}

}  // namespace pekemaru

#pragma once

#include <cstdint>
#include <string>

namespace pekemaru::platform {

// Keys that produce no character; the console translates them into key codes.
enum class Key : std::uint8_t {
    Left,
    Up,
    Right,
    Down,
    Insert,
    Delete,
    Home,
    Clear,
    Execute,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

enum class EventKind : std::uint8_t {
    Characters,  // `bytes`: one or more characters, already in code page 932, control codes
                 // included
    KeyDown,     // `key` was pressed; `shift` tells whether Shift was held
    ShiftDown,
    ShiftUp,
    CtrlDown,
    CtrlUp,
    Repaint,  // the whole client area must be rebuilt from the planes
    FocusGained,
    FocusLost,
    DoubleClick,  // a mouse button was double-clicked in the window
    Close,        // the window was closed (or the terminal hung up): the program ends
};

struct Event {
    EventKind kind = EventKind::Repaint;
    Key key = Key::Left;
    bool shift = false;
    std::string bytes;
};

}  // namespace pekemaru::platform

#pragma once

#include <string>
#include <vector>

#include "platform/event.h"

namespace pekemaru::platform {

// A byte sequence the terminal sends for a key, and the event it stands for.
struct KeyBinding {
    std::string sequence;
    Key key = Key::Left;
    bool shift = false;
};

// What the terminal database says about the terminal in use. Strings are empty where the
// terminal has no such capability.
struct TerminalCapabilities {
    bool known = false;                    // the terminal type was found in the database
    bool cursorAddressing = true;          // cup: the cursor can be put on any cell
    std::string enterScreen;               // smcup: the alternate screen
    std::string leaveScreen;               // rmcup
    std::string keypadOn;                  // smkx: keys send the sequences listed in `keys`
    std::string keypadOff;                 // rmkx
    std::string wrapOff;                   // rmam: writing the last column does not wrap
    std::string wrapOn;                    // smam
    std::string hideCursor = "\x1b[?25l";  // civis (ANSI where the database has none)
    std::string showCursor = "\x1b[?25h";  // cnorm
    std::string caretBar;                  // Ss with 5 (a blinking bar), where the terminal has it
    std::string caretDefault;              // Se
    std::string resetAttributes = "\x1b[m";  // sgr0
    std::string reverse = "\x1b[7m";         // rev
    std::string alert = "\a";                // bel
    int colors = 8;
    bool directColor = false;      // the extended flag RGB
    bool backColorErase = false;   // bce: erased cells take the current background
    bool eraseCharacters = false;  // ech
    std::vector<KeyBinding> keys;
};

// Reads the entry of terminal type `term` (an empty type gives an unknown terminal with
// ANSI defaults).
TerminalCapabilities loadTerminalCapabilities(const std::string& term);

// ANSI sequences of the keys whatever terminfo says, in both cursor-key modes, as
// xterm, tmux, rxvt and the Linux console send them; consulted after terminfo.
const std::vector<KeyBinding>& commonKeyBindings();

}  // namespace pekemaru::platform

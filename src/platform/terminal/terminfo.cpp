/*
 * Fills a `TerminalCapabilities` from the terminfo entry of a terminal type and holds a fixed list
 * of extra key sequences. `setupterm` makes the entry current, the lookups then read that shared
 * state, and `del_curterm` releases it at the end, so string values are copied into a
 * `std::string` on the way. A type that is empty or not found returns early with the defaults.
 */
#include "platform/terminal/terminfo.h"

#include <term.h>  // after our headers: it defines many short macros

#include <array>
#include <utility>

namespace pekemaru::platform {

namespace {

std::string stringCapability(const char* name) {
    // `tigetstr` gives null for a string the entry lacks and -1 for a name that is not a string
    // capability; both become an empty string.
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

std::string caretBarSequence() {
    const char* value = tigetstr("Ss");
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    // `Ss` takes the cursor style as a parameter, so it has to be expanded before it can be sent;
    // 5 is filled in here.
    const char* filled = tiparm(value, 5);
    return filled == nullptr ? std::string{} : std::string{filled};
}

struct KeyCapability {
    const char* name;
    Key key;
    bool shift;
};

constexpr std::array<KeyCapability, 23> keyCapabilities{{
    {"kcub1", Key::Left, false},   {"kcuu1", Key::Up, false},     {"kcuf1", Key::Right, false},
    {"kcud1", Key::Down, false},   {"khome", Key::Home, false},   {"kHOM", Key::Home, true},
    {"kich1", Key::Insert, false}, {"kdch1", Key::Delete, false}, {"kclr", Key::Clear, false},
    {"kb2", Key::Clear, false},    {"kent", Key::Execute, false}, {"kf1", Key::F1, false},
    {"kf2", Key::F2, false},       {"kf3", Key::F3, false},       {"kf4", Key::F4, false},
    {"kf5", Key::F5, false},       {"kf6", Key::F6, false},       {"kf7", Key::F7, false},
    {"kf8", Key::F8, false},       {"kf9", Key::F9, false},       {"kf10", Key::F10, false},
    {"kf11", Key::F11, false},     {"kf12", Key::F12, false},
}};

}  // namespace

TerminalCapabilities loadTerminalCapabilities(const std::string& term) {
    TerminalCapabilities caps;
    if (term.empty()) return caps;
    // With a status pointer `setupterm` returns on failure; with a null one it would print a
    // message and end the program. Status 1 means the entry was found.
    int status = 0;
    // The entry is read for its strings only; nothing of curses draws or reads.
    if (setupterm(term.c_str(), -1, &status) != 0 || status != 1) return caps;
    caps.known = true;
    caps.cursorAddressing = !stringCapability("cup").empty();
    caps.enterScreen = stringCapability("smcup");
    caps.leaveScreen = stringCapability("rmcup");
    caps.keypadOn = stringCapability("smkx");
    caps.keypadOff = stringCapability("rmkx");
    caps.wrapOff = stringCapability("rmam");
    caps.wrapOn = stringCapability("smam");
    // The ANSI default stays when the entry has no string; a plain assignment would erase it.
    if (auto s = stringCapability("civis"); !s.empty()) caps.hideCursor = s;
    if (auto s = stringCapability("cnorm"); !s.empty()) caps.showCursor = s;
    caps.caretBar = caretBarSequence();
    caps.caretDefault = stringCapability("Se");
    if (auto s = stringCapability("sgr0"); !s.empty()) caps.resetAttributes = s;
    if (auto s = stringCapability("rev"); !s.empty()) caps.reverse = s;
    if (auto s = stringCapability("bel"); !s.empty()) caps.alert = s;
    caps.colors = tigetnum("colors");
    // `tigetflag` gives -1 for a name that is not a boolean, so only a positive value counts as
    // set.
    caps.directColor = tigetflag("RGB") > 0;
    caps.backColorErase = tigetflag("bce") > 0;
    caps.eraseCharacters = !stringCapability("ech").empty();
    for (const KeyCapability& k : keyCapabilities) {
        std::string sequence = stringCapability(k.name);
        // Only escape sequences: single control bytes are read as the characters they are.
        if (sequence.size() >= 2 && sequence[0] == '\x1b') {
            caps.keys.push_back({std::move(sequence), k.key, k.shift});
        }
    }
    del_curterm(cur_term);
    return caps;
}

const std::vector<KeyBinding>& commonKeyBindings() {
    static const std::vector<KeyBinding> bindings{
        // The Linux console's F1 to F5.
        {"\x1b[[A", Key::F1, false}, {"\x1b[[B", Key::F2, false}, {"\x1b[[C", Key::F3, false},
        {"\x1b[[D", Key::F4, false}, {"\x1b[[E", Key::F5, false},
    };
    return bindings;
}

}  // namespace pekemaru::platform

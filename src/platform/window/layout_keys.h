#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace pekemaru::platform {

// The character of each key press as the X keyboard layout gives it: the shift level,
// Caps Lock, Num Lock and the layout group (kana mode) applied by X itself, read from the
// key press's own X event, which SDL passes on (as SDL_SYSWMEVENT) before its key event.
// Empty (attached() false) on other video drivers.
class LayoutKeys {
  public:
    LayoutKeys() = default;
    ~LayoutKeys();
    LayoutKeys(const LayoutKeys&) = delete;
    LayoutKeys& operator=(const LayoutKeys&) = delete;

    // Starts passing X's events through SDL; false when `window` is not on X11.
    bool attach(SDL_Window* window);
    bool attached() const { return lookupString_ != nullptr; }

    // An X key press passed through SDL: its character (none for keys without a printable
    // character and while Ctrl or Alt is held), and whether it is the empty key press by
    // which Xlib hands over an input method's commit. nullopt for other events.
    struct RawPress {
        std::optional<char32_t> character;
        bool commit = false;
    };
    std::optional<RawPress> keyPress(const SDL_Event& event) const;

  private:
    void* library_ = nullptr;
    void* lookupString_ = nullptr;  // Xlib's XLookupString
};

// The character of an X keysym: Latin-1 and Unicode keysyms, the keypad's printable keys,
// and the kana keysyms as half-width katakana (JIS X 0201); nullopt for the others.
std::optional<char32_t> keysymCharacter(std::uint32_t keysym);

}  // namespace pekemaru::platform

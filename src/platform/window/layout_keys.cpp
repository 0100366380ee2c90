#include "platform/window/layout_keys.h"

#include <SDL_syswm.h>

#include "platform/window/x11.h"

namespace pekemaru::platform {

std::optional<char32_t> keysymCharacter(std::uint32_t keysym) {
    // Latin-1 keysyms are their characters (0x7F is no keysym).
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
    // Kana keysyms are 0x400 plus their JIS X 0201 byte; the byte 0xA1 + n is U+FF61 + n.
    if (keysym >= 0x4A1 && keysym <= 0x4DF) return static_cast<char32_t>(0xFF61 + keysym - 0x4A1);
    // The keypad's printable keys: space, *, +, ",", -, ., / and the digits, and =.
    if (keysym == 0xFF80) return U' ';
    if ((keysym >= 0xFFAA && keysym <= 0xFFB9) || keysym == 0xFFBD)
        return static_cast<char32_t>(keysym - 0xFF80);
    // Unicode keysyms, printable characters only.
    if (keysym >= 0x1000000 && keysym <= 0x110FFFF) {
        const char32_t c = keysym - 0x1000000;
        if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) return c;
    }
    return std::nullopt;
}

LayoutKeys::~LayoutKeys() {
    if (library_ != nullptr) SDL_UnloadObject(library_);
}

bool LayoutKeys::attach(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const std::optional<XlibWindow> xlib = xlibWindowOf(window);
    if (!xlib) return false;
    library_ = xlib->library;
    lookupString_ = SDL_LoadFunction(library_, "XLookupString");
    if (lookupString_ == nullptr) return false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
#else
    (void)window;
    return false;
#endif
}

std::optional<LayoutKeys::RawPress> LayoutKeys::keyPress(const SDL_Event& event) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (lookupString_ == nullptr || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    XEvent x = event.syswm.msg->msg.x11.event;
    if (x.type != KeyPress) return std::nullopt;
    // Xlib hands an input method's commit over as a key press of key code 0.
    if (x.xkey.keycode == 0) return RawPress{std::nullopt, true};
    // Ctrl and Alt make commands, never characters.
    if ((x.xkey.state & (ControlMask | Mod1Mask)) != 0) return RawPress{};
    using LookupString = int (*)(XKeyEvent*, char*, int, KeySym*, void*);
    char text[8];
    KeySym keysym = NoSymbol;
    reinterpret_cast<LookupString>(lookupString_)(&x.xkey, text, sizeof text, &keysym, nullptr);
    if (keysym == NoSymbol) return RawPress{};
    return RawPress{keysymCharacter(static_cast<std::uint32_t>(keysym)), false};
#else
    (void)event;
    return std::nullopt;
#endif
}

}  // namespace pekemaru::platform

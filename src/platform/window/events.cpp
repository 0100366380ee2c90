#include "platform/window/events.h"

#include <string>
#include <string_view>

#include "platform/codepage/cp932.h"

namespace pekemaru::platform {

namespace {

constexpr Uint16 ctrlOrAlt = KMOD_CTRL | KMOD_ALT;

bool isShiftKey(SDL_Keycode sym) {
    return sym == SDLK_LSHIFT || sym == SDLK_RSHIFT;
}
bool isCtrlKey(SDL_Keycode sym) {
    return sym == SDLK_LCTRL || sym == SDLK_RCTRL;
}

Event characters(std::string bytes) {
    Event event;
    event.kind = EventKind::Characters;
    event.bytes = std::move(bytes);
    return event;
}

Event simple(EventKind kind) {
    Event event;
    event.kind = kind;
    return event;
}

// The letter of a key, 'a'..'z', from the layout's key code, or else from the key's
// position (layouts without Latin letters still give Ctrl with a letter).
std::optional<char> letterOf(SDL_Keycode sym, SDL_Scancode scancode) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<char>(sym);
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    return std::nullopt;
}

}  // namespace

std::optional<char> controlCode(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers) {
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return '\r';
        case SDLK_BACKSPACE:
            return '\b';
        case SDLK_TAB:
            return '\t';
        case SDLK_ESCAPE:
            return '\x1b';
        default:
            break;
    }
    // Ctrl with a letter; with Alt as well it is a shortcut of the desktop, not a character.
    if ((modifiers & KMOD_CTRL) != 0 && (modifiers & KMOD_ALT) == 0) {
        if (const std::optional<char> letter = letterOf(sym, scancode))
            return static_cast<char>(*letter - 'a' + 1);
    }
    return std::nullopt;
}

std::optional<Key> characterlessKey(SDL_Keycode sym, Uint16 modifiers) {
    switch (sym) {
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_UP:
            return Key::Up;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_INSERT:
            return Key::Insert;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_CLEAR:
            return Key::Clear;
        case SDLK_EXECUTE:
            return Key::Execute;
        case SDLK_F1:
            return Key::F1;
        case SDLK_F2:
            return Key::F2;
        case SDLK_F3:
            return Key::F3;
        case SDLK_F4:
            return Key::F4;
        case SDLK_F5:
            return Key::F5;
        case SDLK_F6:
            return Key::F6;
        case SDLK_F7:
            return Key::F7;
        case SDLK_F8:
            return Key::F8;
        case SDLK_F9:
            return Key::F9;
        case SDLK_F10:
            return Key::F10;
        case SDLK_F11:
            return Key::F11;
        case SDLK_F12:
            return Key::F12;
        default:
            break;
    }
    // With Num Lock off the keypad is a second set of cursor keys (its 5 is Clear); with
    // it on, its keys type digits, which arrive as text.
    if ((modifiers & KMOD_NUM) == 0) {
        switch (sym) {
            case SDLK_KP_4:
                return Key::Left;
            case SDLK_KP_8:
                return Key::Up;
            case SDLK_KP_6:
                return Key::Right;
            case SDLK_KP_2:
                return Key::Down;
            case SDLK_KP_0:
                return Key::Insert;
            case SDLK_KP_PERIOD:
                return Key::Delete;
            case SDLK_KP_7:
                return Key::Home;
            case SDLK_KP_5:
                return Key::Clear;
            default:
                break;
        }
    }
    return std::nullopt;
}

std::optional<char32_t> keyCodeCharacter(SDL_Keycode sym, Uint16 modifiers) {
    if ((modifiers & ctrlOrAlt) != 0) return std::nullopt;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
        return static_cast<char32_t>(upper ? sym - SDLK_a + 'A' : sym);
    }
    switch (sym) {
        case SDLK_SPACE:
            return U' ';
        case SDLK_KP_DIVIDE:
            return U'/';
        case SDLK_KP_MULTIPLY:
            return U'*';
        case SDLK_KP_MINUS:
            return U'-';
        case SDLK_KP_PLUS:
            return U'+';
        default:
            break;
    }
    if ((modifiers & KMOD_NUM) != 0) {
        constexpr SDL_Keycode digits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                          SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
        for (int d = 0; d < 10; ++d) {
            if (sym == digits[d]) return static_cast<char32_t>(U'0' + d);
        }
        if (sym == SDLK_KP_PERIOD) return U'.';
    }
    // Keys named by their position, and the control characters (Enter, Backspace, Tab,
    // Escape, Delete) have no character here.
    if ((sym & SDLK_SCANCODE_MASK) != 0 || sym < 0x20 || sym == 0x7F || sym > 0x10FFFF) {
        return std::nullopt;
    }
    if (shift) return std::nullopt;
    return static_cast<char32_t>(sym);
}

void EventTranslator::setLineInput(bool on) {
    lineInput_ = on;
    composing_ = false;
    preedit_.clear();
    afterKeyPress_ = false;
    heldKey_.reset();
    keysActedOn_ = 0;
}

void EventTranslator::rawKeyPress(std::optional<char32_t> character, bool commit,
                                  std::vector<Event>& out) {
    // Two raw key presses in a row: the first was handed back by an input method.
    if (rawPending_) handedBack(out);
    if (commit) return;
    rawPending_ = true;
    rawCharacter_ = character;
}

void EventTranslator::handedBack(std::vector<Event>& out) {
    rawPending_ = false;
    if (lineInput_) {
        // The input method did not want the key it took: it acts now.
        if (heldKey_) {
            const SDL_KeyboardEvent key = *heldKey_;
            heldKey_.reset();
            keyDown(key, out);
        }
    } else if (keysActedOn_ > 0) {
        // Outside line input the key acted when it was taken.
        --keysActedOn_;
    } else if (rawCharacter_) {
        keyCharacter(*rawCharacter_, out);
    }
    rawCharacter_.reset();
}

void EventTranslator::takenKeyDown(const SDL_KeyboardEvent& key, std::vector<Event>& out) {
    const SDL_Keycode sym = key.keysym.sym;
    if (isShiftKey(sym) || isCtrlKey(sym)) {
        keyDown(key, out);
        return;
    }
    if (lineInput_) {
        modifiers_ = key.keysym.mod;
        // A key taken before and not handed back went into the composition.
        heldKey_ = key;
        return;
    }
    // Outside line input a key acts at once, whatever the input method makes of it (which
    // the backend then discards): by its control code, as a key without a character, or
    // by the character of its key code. A character the key code does not tell (a shifted
    // symbol) waits for the input method to hand the key back with the layout's.
    modifiers_ = key.keysym.mod;
    const bool acts = controlCode(sym, key.keysym.scancode, modifiers_) ||
                      characterlessKey(sym, modifiers_) || keyCodeCharacter(sym, modifiers_);
    if (!acts) return;
    keyDown(key, out);
    if (const std::optional<char32_t> c = keyCodeCharacter(sym, modifiers_);
        c && !controlCode(sym, key.keysym.scancode, modifiers_) &&
        !characterlessKey(sym, modifiers_))
        keyCharacter(*c, out);
    ++keysActedOn_;
    inputMethodTookKey_ = true;
}

void EventTranslator::keyCharacter(char32_t character, std::vector<Event>& out) {
    // One key press of kana mode is a half-width katakana byte, however X names it.
    std::string bytes;
    if (const std::optional<std::uint8_t> half = halfWidthKatakanaByte(character)) {
        bytes.push_back(static_cast<char>(*half));
    } else {
        bytes = encodeCp932(character);
    }
    if (!bytes.empty()) out.push_back(characters(std::move(bytes)));
}

void EventTranslator::translate(const SDL_Event& sdl, std::vector<Event>& out) {
    // The window system's own events are the backend's (it reads the layout's character
    // of key presses from them): they leave the state of the translation as it was.
    if (sdl.type == SDL_SYSWMEVENT) return;
    // A raw key press with no key event after it was handed back by an input method.
    const bool afterRaw = rawPending_;
    if (afterRaw && sdl.type != SDL_KEYDOWN) handedBack(out);
    rawPending_ = false;
    // Only the event right after a key press can be that key's text.
    const bool fromOneKey = afterKeyPress_;
    afterKeyPress_ = false;
    switch (sdl.type) {
        case SDL_KEYDOWN:
            if (layoutCharacters_ && !afterRaw) {
                takenKeyDown(sdl.key, out);
            } else {
                keyDown(sdl.key, out);
                if (afterRaw && !lineInput_ && rawCharacter_ && (modifiers_ & ctrlOrAlt) == 0 &&
                    !controlCode(sdl.key.keysym.sym, sdl.key.keysym.scancode, modifiers_) &&
                    !characterlessKey(sdl.key.keysym.sym, modifiers_))
                    keyCharacter(*rawCharacter_, out);
            }
            rawCharacter_.reset();
            break;
        case SDL_KEYUP:
            keyUp(sdl.key, out);
            break;
        case SDL_TEXTEDITING:
            if (lineInput_) {
                preedit_ = sdl.edit.text;
                composing_ = !preedit_.empty();
            }
            break;
        case SDL_TEXTINPUT:
            // Outside line input the key press gave the character already.
            if (lineInput_) textInput(sdl.text.text, fromOneKey, out);
            // A key the input method took made this commit.
            heldKey_.reset();
            // A commit ends the composition (the input method reopens it if it goes on).
            composing_ = false;
            preedit_.clear();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Every second click of a quick series is a double-click.
            if ((sdl.button.button == SDL_BUTTON_LEFT || sdl.button.button == SDL_BUTTON_RIGHT) &&
                sdl.button.clicks >= 2 && sdl.button.clicks % 2 == 0) {
                out.push_back(simple(EventKind::DoubleClick));
            }
            break;
        case SDL_WINDOWEVENT:
            windowEvent(sdl.window, out);
            break;
        case SDL_QUIT:
            close(out);
            break;
        default:
            break;
    }
}

void EventTranslator::keyDown(const SDL_KeyboardEvent& key, std::vector<Event>& out) {
    modifiers_ = key.keysym.mod;
    const SDL_Keycode sym = key.keysym.sym;
    if (isShiftKey(sym)) {
        out.push_back(simple(EventKind::ShiftDown));
        return;
    }
    if (isCtrlKey(sym)) {
        out.push_back(simple(EventKind::CtrlDown));
        return;
    }
    // While a composition is open the keys belong to the input method.
    if (composing_) return;
    afterKeyPress_ = true;
    if (const std::optional<char> code = controlCode(sym, key.keysym.scancode, modifiers_)) {
        out.push_back(characters(std::string(1, *code)));
        return;
    }
    if (const std::optional<Key> k = characterlessKey(sym, modifiers_)) {
        Event event = simple(EventKind::KeyDown);
        event.key = *k;
        event.shift = (modifiers_ & KMOD_SHIFT) != 0;
        out.push_back(event);
        return;
    }
    if (!lineInput_ && !layoutCharacters_) {
        if (const std::optional<char32_t> c = keyCodeCharacter(sym, modifiers_))
            keyCharacter(*c, out);
    }
}

void EventTranslator::keyUp(const SDL_KeyboardEvent& key, std::vector<Event>& out) {
    modifiers_ = key.keysym.mod;
    if (isShiftKey(key.keysym.sym)) out.push_back(simple(EventKind::ShiftUp));
    if (isCtrlKey(key.keysym.sym)) out.push_back(simple(EventKind::CtrlUp));
}

void EventTranslator::textInput(const char* utf8, bool fromOneKey, std::vector<Event>& out) {
    // Ctrl and Alt combinations are commands, never text (some still produce text on X11).
    if ((modifiers_ & ctrlOrAlt) != 0) return;
    std::string bytes;
    std::string_view rest(utf8);
    while (!rest.empty()) {
        const Utf8Character next = utf8Decode(rest);
        rest.remove_prefix(static_cast<std::size_t>(next.length));
        if (next.character == replacementCharacter) continue;
        // X delivers the keys of kana mode as full-width katakana; one key press of kana
        // mode is a half-width katakana byte, while an input method's commit stays as it is.
        if (fromOneKey) {
            if (const std::optional<std::uint8_t> half = halfWidthKatakanaByte(next.character)) {
                bytes.push_back(static_cast<char>(*half));
                continue;
            }
        }
        // A character the code page cannot hold gives nothing.
        bytes += encodeCp932(next.character);
    }
    if (!bytes.empty()) out.push_back(characters(std::move(bytes)));
}

void EventTranslator::windowEvent(const SDL_WindowEvent& window, std::vector<Event>& out) {
    switch (window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
            out.push_back(simple(EventKind::Repaint));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back(simple(EventKind::FocusGained));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back(simple(EventKind::FocusLost));
            break;
        case SDL_WINDOWEVENT_CLOSE:
            close(out);
            break;
        default:
            break;
    }
}

void EventTranslator::close(std::vector<Event>& out) {
    // Closing the window gives both a window event and a quit request: one Close.
    if (closed_) return;
    closed_ = true;
    out.push_back(simple(EventKind::Close));
}

}  // namespace pekemaru::platform

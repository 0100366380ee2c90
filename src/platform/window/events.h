#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/event.h"

namespace pekemaru::platform {

// Turns SDL's keyboard, text, mouse-button and window events into the platform's events.
// Free of any window: tests feed it synthetic SDL_Event structs.
//
// Characters come from two places. During line input they come from SDL's text events,
// which an input method composes. Outside it every key press gives its own character at
// once, from the key itself, and text and composition events are ignored: an input
// method left switched on must not hold "1" as a composition while a question waits.
//
// It keeps the little state the translation needs: the modifier keys as the last key
// event reported them, whether an input method's composition is open, whether the event
// before was a key press with no composition open (a text event right after it comes from
// that one key, not from an input method's commit), and whether Close was already given.
class EventTranslator {
  public:
    // Appends the events `sdl` stands for to `out` (none for events of no interest).
    void translate(const SDL_Event& sdl, std::vector<Event>& out);

    // Line input starts or ends (off at first).
    void setLineInput(bool on);
    bool lineInput() const { return lineInput_; }

    // The window system reports the character of every key press as its keyboard layout
    // gives it (shift level, Caps Lock, kana group) through layoutCharacter; outside line
    // input key presses then give no character of their own. Without it the character
    // is made from SDL's key code: a letter in its case, other keys unshifted only.
    void useLayoutCharacters(bool on) { layoutCharacters_ = on; }
    // An X key press as the window system passed it on, with the character the layout
    // gives it (none for keys without one, or with Ctrl or Alt held); the character is
    // taken outside line input only. SDL's key event for it follows, unless an X input
    // method (XIM) had taken the key first and has now handed it back. `commit`: the empty
    // key press that carries an input method's commit.
    void rawKeyPress(std::optional<char32_t> character, bool commit, std::vector<Event>& out);
    // SDL's queue has been emptied: a raw key press still without its key event was handed
    // back by an input method (SDL queues a key's raw press and its key event together).
    void queueEmptied(std::vector<Event>& out) {
        if (rawPending_) handedBack(out);
    }

    // Whether an X input method took a key outside line input since the last call: what
    // it composed of it is to be discarded.
    bool takeInputMethodKey() { return std::exchange(inputMethodTookKey_, false); }

    // Whether an input method's composition is open (Return and Backspace belong to it).
    bool composing() const { return composing_; }
    // The open composition during line input, UTF-8 (empty when none is open).
    const std::string& preedit() const { return preedit_; }

  private:
    // A key event SDL sends for a key an X input method took (no raw key press came
    // before it). During line input the key is the input method's: held, it acts only if
    // the input method hands it back, and is dropped when a commit comes instead.
    void takenKeyDown(const SDL_KeyboardEvent& key, std::vector<Event>& out);
    void handedBack(std::vector<Event>& out);
    void keyDown(const SDL_KeyboardEvent& key, std::vector<Event>& out);
    void keyUp(const SDL_KeyboardEvent& key, std::vector<Event>& out);
    void textInput(const char* utf8, bool fromOneKey, std::vector<Event>& out);
    void windowEvent(const SDL_WindowEvent& window, std::vector<Event>& out);
    void close(std::vector<Event>& out);

    void keyCharacter(char32_t character, std::vector<Event>& out);

    Uint16 modifiers_ = KMOD_NONE;
    bool lineInput_ = false;
    bool layoutCharacters_ = false;
    bool composing_ = false;
    std::string preedit_;
    bool afterKeyPress_ = false;
    bool closed_ = false;
    // A raw key press whose SDL key event has not come yet, and its character.
    bool rawPending_ = false;
    std::optional<char32_t> rawCharacter_;
    // The key an X input method took during line input, until it hands it back.
    std::optional<SDL_KeyboardEvent> heldKey_;
    // Keys an X input method took outside line input that acted at once: their hand-backs
    // give nothing more.
    int keysActedOn_ = 0;
    bool inputMethodTookKey_ = false;
};

// The control code a key press gives as a character (Enter 13, Backspace 8, Tab 9,
// Escape 27, Ctrl with a letter 1..26); nullopt for other keys.
std::optional<char> controlCode(SDL_Keycode sym, SDL_Scancode scancode, Uint16 modifiers);

// The key without a character a key press stands for; nullopt for other keys.
std::optional<Key> characterlessKey(SDL_Keycode sym, Uint16 modifiers);

// The character of a key press made from SDL's key code (which names the key's unshifted
// character in the layout): a letter in the case Shift and Caps Lock give it, the
// keypad's characters with Num Lock on, other characters when Shift is not held; nullopt
// for keys without a character, with Ctrl or Alt held, or when the shifted character is
// not known.
std::optional<char32_t> keyCodeCharacter(SDL_Keycode sym, Uint16 modifiers);

}  // namespace pekemaru::platform

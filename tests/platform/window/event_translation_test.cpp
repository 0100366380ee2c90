#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/window/events.h"

namespace pekemaru::platform {
namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event down(SDL_Keycode sym, Uint16 mod = KMOD_NONE,
               SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    return keyEvent(SDL_KEYDOWN, sym, scancode, mod);
}
SDL_Event up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return keyEvent(SDL_KEYUP, sym, SDL_SCANCODE_UNKNOWN, mod);
}
SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}
SDL_Event editing(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    return e;
}
SDL_Event click(Uint8 button, Uint8 clicks) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.clicks = clicks;
    return e;
}
SDL_Event window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}
SDL_Event quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// Events written compactly: "C:<bytes>" for characters, "K:<key>" / "K:<key>+S" for a key
// without a character, and the names of the other kinds.
std::string describe(const Event& event) {
    switch (event.kind) {
        case EventKind::Characters:
            return "C:" + event.bytes;
        case EventKind::KeyDown:
            return "K:" + std::to_string(static_cast<int>(event.key)) + (event.shift ? "+S" : "");
        case EventKind::ShiftDown:
            return "ShiftDown";
        case EventKind::ShiftUp:
            return "ShiftUp";
        case EventKind::CtrlDown:
            return "CtrlDown";
        case EventKind::CtrlUp:
            return "CtrlUp";
        case EventKind::Repaint:
            return "Repaint";
        case EventKind::FocusGained:
            return "FocusGained";
        case EventKind::FocusLost:
            return "FocusLost";
        case EventKind::DoubleClick:
            return "DoubleClick";
        case EventKind::Close:
            return "Close";
    }
    return "?";
}
std::string key(Key k, bool shift = false) {
    return "K:" + std::to_string(static_cast<int>(k)) + (shift ? "+S" : "");
}

struct Case {
    const char* name;
    std::vector<SDL_Event> input;
    std::vector<std::string> expected;
};

TEST(EventTranslation, TurnsSdlEventsIntoPlatformEvents) {
    const Uint16 ctrl = KMOD_LCTRL;
    const Case cases[] = {
        {"a letter key and its text", {down(SDLK_a), text("a")}, {"C:a"}},
        {"text from a tool without a key event", {text("Hi!")}, {"C:Hi!"}},
        {"control keys give their codes",
         {down(SDLK_RETURN), down(SDLK_KP_ENTER), down(SDLK_BACKSPACE), down(SDLK_TAB),
          down(SDLK_ESCAPE)},
         {"C:\r", "C:\r", "C:\b", "C:\t", "C:\x1b"}},
        {"Ctrl+C is the code 3 and its text is dropped",
         {down(SDLK_LCTRL, ctrl), down(SDLK_c, ctrl), text("c"), up(SDLK_LCTRL)},
         {"CtrlDown", "C:\x03", "CtrlUp"}},
        {"Ctrl+A and Ctrl+Z", {down(SDLK_a, ctrl), down(SDLK_z, KMOD_RCTRL)}, {"C:\x01", "C:\x1a"}},
        {"Ctrl with a letter key of a layout without Latin letters",
         {down(0x43a, ctrl, SDL_SCANCODE_L)},
         {"C:\x0c"}},
        {"Ctrl+Alt with a letter is nothing", {down(SDLK_c, ctrl | KMOD_LALT), text("c")}, {}},
        {"Alt text is dropped", {down(SDLK_x, KMOD_LALT), text("x")}, {}},
        {"text typed after Ctrl was released",
         {down(SDLK_LCTRL, ctrl), up(SDLK_LCTRL), down(SDLK_b), text("b")},
         {"CtrlDown", "CtrlUp", "C:b"}},
        {"keys without characters",
         {down(SDLK_LEFT), down(SDLK_UP), down(SDLK_RIGHT), down(SDLK_DOWN), down(SDLK_INSERT),
          down(SDLK_DELETE), down(SDLK_HOME), down(SDLK_CLEAR), down(SDLK_EXECUTE), down(SDLK_F1),
          down(SDLK_F12)},
         {key(Key::Left), key(Key::Up), key(Key::Right), key(Key::Down), key(Key::Insert),
          key(Key::Delete), key(Key::Home), key(Key::Clear), key(Key::Execute), key(Key::F1),
          key(Key::F12)}},
        {"Shift+Home",
         {down(SDLK_LSHIFT, KMOD_LSHIFT), down(SDLK_HOME, KMOD_LSHIFT), up(SDLK_LSHIFT)},
         {"ShiftDown", key(Key::Home, true), "ShiftUp"}},
        {"the keypad without Num Lock is a set of cursor keys",
         {down(SDLK_KP_4), down(SDLK_KP_5), down(SDLK_KP_7), down(SDLK_KP_PERIOD)},
         {key(Key::Left), key(Key::Clear), key(Key::Home), key(Key::Delete)}},
        {"the keypad with Num Lock types digits", {down(SDLK_KP_4, KMOD_NUM), text("4")}, {"C:4"}},
        {"a repeated key repeats",
         {down(SDLK_LEFT), down(SDLK_LEFT)},
         {key(Key::Left), key(Key::Left)}},
        {"other keys give nothing", {down(SDLK_PAGEUP), down(SDLK_END), down(SDLK_CAPSLOCK)}, {}},
        {"kana mode: one key press gives a half-width katakana byte",
         {down(SDLK_q, KMOD_NONE, SDL_SCANCODE_Q), text("タ"), down(SDLK_f), text("ハ"),
          down(SDLK_MINUS), text("ー"), down(SDLK_PERIOD), text("。")},
         {"C:\xC0", "C:\xCA", "C:\xB0", "C:\xA1"}},
        {"an input method's commit stays full-width", {text("タ")}, {"C:" + cp932(u8"タ")}},
        {"a commit after a composition stays full-width",
         {down(SDLK_k), editing("か"), text("カ")},
         {"C:" + cp932(u8"カ")}},
        {"a key's text is the one right after it",
         {down(SDLK_q), up(SDLK_q), text("タ")},
         {"C:" + cp932(u8"タ")}},
        {"double-byte characters", {text("漢字")}, {"C:" + cp932(u8"漢字")}},
        {"a character the code page cannot hold is dropped", {text("a😀b"), text("😀")}, {"C:ab"}},
        {"Return belongs to an open composition",
         {editing("か"), down(SDLK_RETURN), editing(""), down(SDLK_RETURN)},
         {"C:\r"}},
        {"double-clicks of the left and right buttons",
         {click(SDL_BUTTON_LEFT, 1), click(SDL_BUTTON_LEFT, 2), click(SDL_BUTTON_LEFT, 3),
          click(SDL_BUTTON_LEFT, 4), click(SDL_BUTTON_RIGHT, 2), click(SDL_BUTTON_MIDDLE, 2)},
         {"DoubleClick", "DoubleClick", "DoubleClick"}},
        {"window events",
         {window(SDL_WINDOWEVENT_EXPOSED), window(SDL_WINDOWEVENT_RESTORED),
          window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_FOCUS_LOST),
          window(SDL_WINDOWEVENT_MOVED)},
         {"Repaint", "Repaint", "FocusGained", "FocusLost"}},
        {"closing gives one Close", {window(SDL_WINDOWEVENT_CLOSE), quit(), quit()}, {"Close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventTranslator translator;
        std::vector<Event> out;
        for (const SDL_Event& e : c.input)
            translator.translate(e, out);
        std::vector<std::string> got;
        for (const Event& e : out)
            got.push_back(describe(e));
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
}  // namespace pekemaru::platform

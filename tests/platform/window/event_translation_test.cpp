/*
 * Feeds hand-built SDL events straight to an EventTranslator and compares the platform events it
 * appends, written as short strings, with an expected list. Small builders make the input, and
 * describe and key give both sides of the comparison the same spelling. The tests are mostly
 * tables, and a case gets its own translator because translation depends on what came before: a
 * key press waiting for its text, an open composition, a Close already reported. Modes are set
 * before the events they apply to. Later tests add the raw key presses of the X window system,
 * whose order relative to SDL's events decides the result, and the table from X keysyms to
 * characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/window/events.h"
#include "platform/window/layout_keys.h"

namespace pekemaru::platform {
namespace {

// The pressed or released state is derived from the type, so the two cannot disagree. The repeat
// field is not set: a held key is modelled as the same press sent twice.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}
// The modifiers must be passed with every press that should carry them, since an earlier press of
// Ctrl or Shift does not change later events. Shift+Home, for example, passes KMOD_LSHIFT on both
// keys. The scancode stays unknown unless given, so a case that depends on the key's position,
// such as Ctrl with keycode 0x43a on the L key, has to name it.
SDL_Event down(SDL_Keycode sym, Uint16 mod = KMOD_NONE,
               SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    return keyEvent(SDL_KEYDOWN, sym, scancode, mod);
}
// The release of a modifier carries KMOD_NONE by default, the state that holds once the key is up.
SDL_Event up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return keyEvent(SDL_KEYUP, sym, SDL_SCANCODE_UNKNOWN, mod);
}
// The text is copied into the fixed array inside the event, and sizeof needs that array, not a
// pointer. SDL_strlcpy cuts longer input by bytes, which can split a UTF-8 character, so keep test
// strings short; the longest here, なまえ, takes 9 bytes.
SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}
// Stands for a change of the input method's open composition. An empty string closes it without a
// commit: in the Return case the first Return gives nothing while か is open, and the second gives
// "\r" after the empty edit.
SDL_Event editing(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    return e;
}
// The clicks value is the running count SDL keeps for quick clicks in one place. The table sends
// six clicks and expects three double-clicks; their strings are identical, so the comparison fixes
// how many there are, not which click gave which.
SDL_Event click(Uint8 button, Uint8 clicks) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.clicks = clicks;
    return e;
}
// Only the subtype is set. Exposed and restored both expect a Repaint, while moved expects no
// event at all.
SDL_Event window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}
// Closing a window can bring both a window event and a quit event, so the closing case sends one
// of the first and two of these and expects a single Close.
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
            // The bytes are in code page 932, not UTF-8. Expected strings therefore use cp932() or
            // hex escapes: full-width タ is two bytes, half-width ﾀ the single byte 0xC0.
            return "C:" + event.bytes;
        case EventKind::KeyDown:
            // Shift is written only for keys without a character; for characters it already shows
            // in the byte, as in "C:Q".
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
    // Reached by a kind without a case above, so a kind added to EventKind shows up as a mismatch
    // until it gets a string here.
    return "?";
}
// Must build exactly what describe builds for a KeyDown event; change the two together, or the key
// cases stop matching.
std::string key(Key k, bool shift = false) {
    return "K:" + std::to_string(static_cast<int>(k)) + (shift ? "+S" : "");
}

// When a case holds: during line input (characters from text events, which an input
// method composes), outside it (every key press gives its own character), or both.
enum class Mode { Both, LineInput, SingleKeys };

// The expected list is the entire output of the input sequence, so a surplus event fails a case
// just as a lost one does. An empty list states that the input gives nothing.
struct Case {
    const char* name;
    Mode mode;
    std::vector<SDL_Event> input;
    std::vector<std::string> expected;
};

// A press and its text must count once in both modes. For down(a), text("a") the character comes
// from the text during line input and from the key outside it, and "C:a" is expected either way.
// During line input the pairing also decides the width of kana: タ right after a key press becomes
// the byte 0xC0, while タ with no press, or with a release or an edit in between, stays
// double-byte.
TEST(EventTranslation, TurnsSdlEventsIntoPlatformEvents) {
    // A letter with Ctrl gives its place in the alphabet: C is 3, L is 12 (\x0c) and Z is 26
    // (\x1a). The Z case uses the right Ctrl key instead, so both sides are covered.
    const Uint16 ctrl = KMOD_LCTRL;
    const Case cases[] = {
        {"a letter key and its text", Mode::Both, {down(SDLK_a), text("a")}, {"C:a"}},
        {"text from a tool without a key event", Mode::LineInput, {text("Hi!")}, {"C:Hi!"}},
        {"control keys give their codes",
         Mode::Both,
         {down(SDLK_RETURN), down(SDLK_KP_ENTER), down(SDLK_BACKSPACE), down(SDLK_TAB),
          down(SDLK_ESCAPE)},
         {"C:\r", "C:\r", "C:\b", "C:\t", "C:\x1b"}},
        {"Ctrl+C is the code 3 and its text is dropped",
         Mode::Both,
         {down(SDLK_LCTRL, ctrl), down(SDLK_c, ctrl), text("c"), up(SDLK_LCTRL)},
         {"CtrlDown", "C:\x03", "CtrlUp"}},
        {"Ctrl+A and Ctrl+Z",
         Mode::Both,
         {down(SDLK_a, ctrl), down(SDLK_z, KMOD_RCTRL)},
         {"C:\x01", "C:\x1a"}},
        {"Ctrl with a letter key of a layout without Latin letters",
         Mode::Both,
         {down(0x43a, ctrl, SDL_SCANCODE_L)},
         {"C:\x0c"}},
        {"Ctrl+Alt with a letter is nothing",
         Mode::Both,
         {down(SDLK_c, ctrl | KMOD_LALT), text("c")},
         {}},
        {"Alt text is dropped", Mode::Both, {down(SDLK_x, KMOD_LALT), text("x")}, {}},
        {"text typed after Ctrl was released",
         Mode::Both,
         {down(SDLK_LCTRL, ctrl), up(SDLK_LCTRL), down(SDLK_b), text("b")},
         {"CtrlDown", "CtrlUp", "C:b"}},
        {"keys without characters",
         Mode::Both,
         {down(SDLK_LEFT), down(SDLK_UP), down(SDLK_RIGHT), down(SDLK_DOWN), down(SDLK_INSERT),
          down(SDLK_DELETE), down(SDLK_HOME), down(SDLK_CLEAR), down(SDLK_EXECUTE), down(SDLK_F1),
          down(SDLK_F12)},
         {key(Key::Left), key(Key::Up), key(Key::Right), key(Key::Down), key(Key::Insert),
          key(Key::Delete), key(Key::Home), key(Key::Clear), key(Key::Execute), key(Key::F1),
          key(Key::F12)}},
        {"Shift+Home",
         Mode::Both,
         {down(SDLK_LSHIFT, KMOD_LSHIFT), down(SDLK_HOME, KMOD_LSHIFT), up(SDLK_LSHIFT)},
         {"ShiftDown", key(Key::Home, true), "ShiftUp"}},
        {"the keypad without Num Lock is a set of cursor keys",
         Mode::Both,
         {down(SDLK_KP_4), down(SDLK_KP_5), down(SDLK_KP_7), down(SDLK_KP_PERIOD)},
         {key(Key::Left), key(Key::Clear), key(Key::Home), key(Key::Delete)}},
        {"the keypad with Num Lock types digits",
         Mode::Both,
         {down(SDLK_KP_4, KMOD_NUM), text("4")},
         {"C:4"}},
        {"a repeated key repeats",
         Mode::Both,
         {down(SDLK_LEFT), down(SDLK_LEFT)},
         {key(Key::Left), key(Key::Left)}},
        {"other keys give nothing",
         Mode::Both,
         {down(SDLK_PAGEUP), down(SDLK_END), down(SDLK_CAPSLOCK)},
         {}},
        {"kana mode: one key press gives a half-width katakana byte",
         Mode::LineInput,
         {down(SDLK_q, KMOD_NONE, SDL_SCANCODE_Q), text("タ"), down(SDLK_f), text("ハ"),
          down(SDLK_MINUS), text("ー"), down(SDLK_PERIOD), text("。")},
         {"C:\xC0", "C:\xCA", "C:\xB0", "C:\xA1"}},
        {"an input method's commit stays full-width",
         Mode::LineInput,
         {text("タ")},
         {"C:" + cp932(u8"タ")}},
        {"a commit after a composition stays full-width",
         Mode::LineInput,
         {down(SDLK_k), editing("か"), text("カ")},
         {"C:" + cp932(u8"カ")}},
        {"a key's text is the one right after it",
         Mode::LineInput,
         {down(SDLK_q), up(SDLK_q), text("タ")},
         {"C:" + cp932(u8"タ")}},
        {"double-byte characters", Mode::LineInput, {text("漢字")}, {"C:" + cp932(u8"漢字")}},
        {"a character the code page cannot hold is dropped",
         Mode::LineInput,
         {text("a😀b"), text("😀")},
         {"C:ab"}},
        {"Return belongs to an open composition",
         Mode::LineInput,
         {editing("か"), down(SDLK_RETURN), editing(""), down(SDLK_RETURN)},
         {"C:\r"}},
        {"double-clicks of the left and right buttons",
         Mode::Both,
         {click(SDL_BUTTON_LEFT, 1), click(SDL_BUTTON_LEFT, 2), click(SDL_BUTTON_LEFT, 3),
          click(SDL_BUTTON_LEFT, 4), click(SDL_BUTTON_RIGHT, 2), click(SDL_BUTTON_MIDDLE, 2)},
         {"DoubleClick", "DoubleClick", "DoubleClick"}},
        {"window events",
         Mode::Both,
         {window(SDL_WINDOWEVENT_EXPOSED), window(SDL_WINDOWEVENT_RESTORED),
          window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_FOCUS_LOST),
          window(SDL_WINDOWEVENT_MOVED)},
         {"Repaint", "Repaint", "FocusGained", "FocusLost"}},
        {"closing gives one Close",
         Mode::Both,
         {window(SDL_WINDOWEVENT_CLOSE), quit(), quit()},
         {"Close"}},
        // Outside line input an input method left on neither holds nor doubles a key.
        {"1 with an input method on: its composition and commit are ignored",
         Mode::SingleKeys,
         {down(SDLK_1), editing("１"), text("１")},
         {"C:1"}},
        {"keys while a composition is open",
         Mode::SingleKeys,
         {editing("か"), down(SDLK_1), down(SDLK_RETURN), text("か")},
         {"C:1", "C:\r"}},
        {"text from a tool without a key event is ignored", Mode::SingleKeys, {text("Hi!")}, {}},
        {"letters in the case Shift and Caps Lock give",
         Mode::SingleKeys,
         {down(SDLK_q), down(SDLK_q, KMOD_LSHIFT), down(SDLK_f, KMOD_CAPS),
          down(SDLK_f, KMOD_CAPS | KMOD_RSHIFT)},
         {"C:q", "C:Q", "C:F", "C:f"}},
        {"space, with Shift too",
         Mode::SingleKeys,
         {down(SDLK_SPACE), down(SDLK_SPACE, KMOD_LSHIFT)},
         {"C: ", "C: "}},
        {"digits and signs; their shifted characters need the layout",
         Mode::SingleKeys,
         {down(SDLK_5), down(SDLK_MINUS), down(SDLK_1, KMOD_LSHIFT), down(SDLK_KP_PLUS)},
         {"C:5", "C:-", "C:+"}},
        {"kana mode: the keys name full-width katakana, one key gives a half-width byte",
         Mode::SingleKeys,
         {down(0x30BF, KMOD_NONE, SDL_SCANCODE_Q), down(0x30CF, KMOD_NONE, SDL_SCANCODE_F),
          down(0x30FC), down(0x3002)},
         {"C:\xC0", "C:\xCA", "C:\xB0", "C:\xA1"}},
        {"a character the code page cannot hold gives nothing",
         Mode::SingleKeys,
         {down(0x0E9), down(0x1F600)},
         {}},
    };
    for (const Case& c : cases) {
        for (const bool lineInput : {false, true}) {
            // Skips the cases meant for the other mode: LineInput cases when lineInput is false,
            // SingleKeys cases when it is true. A Both case runs twice with the same expected
            // list.
            if (c.mode == (lineInput ? Mode::SingleKeys : Mode::LineInput)) continue;
            SCOPED_TRACE(std::string(c.name) + (lineInput ? " (line input)" : " (single keys)"));
            // Created inside the inner loop so that a composition left open or a Close already
            // sent in one run cannot affect the next.
            EventTranslator translator;
            translator.setLineInput(lineInput);
            std::vector<Event> out;
            for (const SDL_Event& e : c.input)
                translator.translate(e, out);
            std::vector<std::string> got;
            for (const Event& e : out)
                got.push_back(describe(e));
            EXPECT_EQ(got, c.expected);
        }
    }
}

// With the window system's layout the characters of key presses come from it; during
// line input they come from the text events.
TEST(EventTranslation, LayoutCharactersOutsideLineInput) {
    EventTranslator translator;
    // From here on the character of a key press is taken from rawKeyPress. That is how Shift+1 can
    // give "!", which the SDL key event alone does not yield in the table above.
    translator.useLayoutCharacters(true);
    std::vector<Event> out;
    // Keeps the order of a key that no input method took: the raw press first, then SDL's event
    // for the same key. The pair must give one event, not two.
    const auto press = [&](std::optional<char32_t> layout, const SDL_Event& key) {
        translator.rawKeyPress(layout, false, out);
        translator.translate(key, out);
    };
    press(U'!', down(SDLK_1, KMOD_LSHIFT));
    press(U'1', down(SDLK_1));
    // Half-width katakana from U+FF61 on map to the bytes from 0xA1 on: U+FF80 is 0x1F further,
    // which gives 0xC0.
    press(U'\uFF80', down(SDLK_q, KMOD_NONE, SDL_SCANCODE_Q));  // kana mode: ﾀ
    // With no layout character the SDL key decides: Return still gives "\r" and Left a key event.
    press(std::nullopt, down(SDLK_RETURN));
    press(std::nullopt, down(SDLK_LEFT));
    // Outside line input a text event adds nothing, so the expected list has no second "1".
    translator.translate(text("1"), out);
    // The same translator changes mode midway. The raw press, the key event and the text of "a"
    // that follow must together give a single "C:a".
    translator.setLineInput(true);
    press(U'a', down(SDLK_a));
    translator.translate(text("a"), out);
    std::vector<std::string> got;
    for (const Event& e : out)
        got.push_back(describe(e));
    EXPECT_EQ(got,
              (std::vector<std::string>{"C:!", "C:1", "C:\xC0", "C:\r", key(Key::Left), "C:a"}));
}

// An X input method (XIM) takes key presses before SDL: SDL still sends their key events,
// with no raw key press before them, and the input method hands back what it does not
// want as a raw key press alone. During line input the key it keeps (Return committing a
// conversion) is not Enter; the one it hands back is.
TEST(EventTranslation, KeysAnXInputMethodTakesAndHandsBack) {
    // One call to the translator. The character is read only for Raw steps and the event only for
    // Sdl steps; Commit and Emptied need neither.
    struct Step {
        enum { Raw, Commit, Sdl, Emptied } what;
        std::optional<char32_t> character;
        SDL_Event event;
    };
    const auto raw = [](std::optional<char32_t> c) { return Step{Step::Raw, c, {}}; };
    const auto sdl = [](const SDL_Event& e) { return Step{Step::Sdl, std::nullopt, e}; };
    // Passed on as a raw press without a character and with the flag set, which marks a commit by
    // the input method, not a key handed back.
    const Step commit{Step::Commit, std::nullopt, {}};
    // Says that no more events are waiting, so a raw press for the last key will not follow in
    // this batch.
    const Step emptied{Step::Emptied, std::nullopt, {}};
    struct XimCase {
        const char* name;
        bool lineInput;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // During line input, Return or Backspace counts only once its raw press comes: SDL's Return
    // followed by a commit gives just the text, while Return followed by a raw press gives "\r".
    // Outside line input a kept key still gives its character, and a handed-back one must not give
    // it twice. With two raw presses in a row, the first belongs to the SDL key before it and the
    // second to the one after it.
    const XimCase cases[] = {
        {"a key no input method took", false, {raw(U'f'), sdl(down(SDLK_f)), emptied}, {"C:f"}},
        {"a key handed back, outside line input",
         false,
         {sdl(down(SDLK_f)), raw(U'f'), emptied},
         {"C:f"}},
        {"a key kept by the input method, outside line input: at once",
         false,
         {sdl(down(SDLK_q)), emptied},
         {"C:q"}},
        {"a shifted symbol: the layout's, when it is handed back",
         false,
         {sdl(down(SDLK_1, KMOD_LSHIFT)), raw(U'!'), emptied},
         {"C:!"}},
        {"a key handed back, before the next key",
         false,
         {sdl(down(SDLK_f)), raw(U'f'), raw(U'1'), sdl(down(SDLK_1)), emptied},
         {"C:f", "C:1"}},
        {"Return committing a conversion, then Return handed back",
         true,
         {sdl(down(SDLK_RETURN)), commit, sdl(text("なまえ")), emptied, sdl(down(SDLK_RETURN)),
          raw(std::nullopt), emptied},
         {"C:" + cp932(u8"なまえ"), "C:\r"}},
        {"keys kept for the composition give nothing",
         true,
         {sdl(down(SDLK_n)), sdl(down(SDLK_a)), emptied},
         {}},
        {"Backspace handed back",
         true,
         {sdl(down(SDLK_BACKSPACE)), raw(std::nullopt), emptied},
         {"C:\b"}},
    };
    for (const XimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventTranslator translator;
        translator.useLayoutCharacters(true);
        translator.setLineInput(c.lineInput);
        std::vector<Event> out;
        for (const Step& step : c.steps) {
            switch (step.what) {
                case Step::Raw:
                    translator.rawKeyPress(step.character, false, out);
                    break;
                case Step::Commit:
                    translator.rawKeyPress(std::nullopt, true, out);
                    break;
                case Step::Sdl:
                    translator.translate(step.event, out);
                    break;
                case Step::Emptied:
                    // Takes the output list as well, because the end of the queue can settle what
                    // a key without a raw press gives.
                    translator.queueEmptied(out);
                    break;
            }
        }
        std::vector<std::string> got;
        for (const Event& e : out)
            got.push_back(describe(e));
        EXPECT_EQ(got, c.expected);
    }
}

// Latin-1 keysyms equal their code points. Kana keysyms are shifted by 0xFAC0, so 0x4C0 gives
// U+FF80. Keysyms above 0x1000000 hold the code point in the rest: 0x1003042 is U+3042. Keypad
// characters lie 0xFF80 above ASCII, so 0xFFB4 gives 0x34, "4", but 0xFF80 itself is the keypad
// space and not a zero. Control characters give no value in either form.
TEST(EventTranslation, CharactersOfXKeysyms) {
    const struct {
        std::uint32_t keysym;
        std::optional<char32_t> character;
    } cases[] = {
        {0x31, U'1'},
        {0x21, U'!'},
        {0x41, U'A'},
        {0xE9, U'\u00E9'},
        {0x4C0, U'\uFF80'},
        {0x4A1, U'\uFF61'},  // kana: ﾀ, ｡
        {0x4DF, U'\uFF9F'},
        {0x4B0, U'\uFF70'},
        {0xFFB4, U'4'},  // ﾟ, ｰ, keypad 4
        {0xFFAB, U'+'},
        {0xFF80, U' '},
        {0x1003042, U'\u3042'},     // あ
        {0xFF96, std::nullopt},     // keypad Left
        {0xFF0D, std::nullopt},     // Return
        {0xFFE1, std::nullopt},     // Shift
        {0x100007F, std::nullopt},  // a control character
        {0x7F, std::nullopt},
    };
    for (const auto& c : cases) {
        // The trace prints the keysym in decimal: 0x4C0 appears as 1216.
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(keysymCharacter(c.keysym), c.character);
    }
}

}  // namespace
}  // namespace pekemaru::platform

#pragma once

#include <SDL.h>

#include <deque>
#include <string>

namespace pekemaru::platform {

// The window's X input method server (XIM, as uim-xim or kinput2 speak it), held here
// rather than by SDL. When the server's window goes away Xlib frees the input method and
// its input contexts; SDL would go on looking every key up through its freed context and
// crash. So SDL opens no X input method of its own (it then reads a key's text from the
// keyboard layout) and the server's context is ours: Xlib's destroy callback lets it go
// before any further key is looked up, keys then act as plain keys, and a server that
// starts again is taken up again. (SDL must not hold even the local input method: it
// would look our commits up as compositions of its own.)
class XInputMethod {
  public:
    // Held while SDL's video starts: SDL opens no X input method when the environment
    // names an X input method server (XMODIFIERS "@im=NAME"); XMODIFIERS names, for that
    // moment, a server that none is. IBus and Fcitx, which SDL speaks over D-Bus, and
    // "none" are left to SDL as they are.
    class SdlTakesNone {
      public:
        SdlTakesNone();
        ~SdlTakesNone();
        SdlTakesNone(const SdlTakesNone&) = delete;
        SdlTakesNone& operator=(const SdlTakesNone&) = delete;

      private:
        bool changed_ = false;
        std::string modifiers_;
    };

    XInputMethod() = default;
    ~XInputMethod();
    XInputMethod(const XInputMethod&) = delete;
    XInputMethod& operator=(const XInputMethod&) = delete;

    // Opens the server that XMODIFIERS names for `window`, or waits for it to appear; false
    // when none is named or the window is not on X11.
    bool attach(SDL_Window* window);
    // Gives the server up before the window is destroyed.
    void close();
    // Whether a server's input context is in use.
    bool serving() const { return ic_ != nullptr; }

    // The text of the next commit: each key press of key code 0 that SDL passes on is how
    // Xlib hands over a commit, and it is looked up the moment SDL passes it (Xlib keeps
    // only the latest for the next lookup). Empty when the server gave none.
    std::string takeCommit();
    // The window gained or lost the keyboard focus.
    void focus(bool focused);
    // Drops what the server composes.
    void reset();
    // After SDL was pumped: when the server went away, a new one is looked for.
    void afterPump();

    // From Xlib's destroy callback, inside SDL's pump: the server's window was destroyed;
    // the input method and its context are freed right after.
    void serverGone();
    // From SDL, as it passes an X event on.
    void passed(const SDL_Event& event);

  private:
    bool open();
    bool createContext();  // on the open input method, focused as the window is
    // Before a call that waits for the server: its end, if already told, is taken first.
    void noticeLoss();

    void* library_ = nullptr;
    void* display_ = nullptr;
    unsigned long window_ = 0;
    void* im_ = nullptr;
    void* ic_ = nullptr;
    unsigned long serverAtom_ = 0;    // the selection "@server=NAME"
    unsigned long serverWindow_ = 0;  // its owner when the context was made
    bool focused_ = false;
    bool lost_ = false;  // the server went away during the last pump
    unsigned long root_ = 0;
    unsigned long serversAtom_ = 0;  // XIM_SERVERS, where servers name themselves
    bool watching_ = false;
    // Commits looked up as SDL passed their key presses on, waiting to be translated.
    std::deque<std::string> commits_;
};

}  // namespace pekemaru::platform

#include "platform/window/x_input_method.h"

#include <SDL_syswm.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/window/x11.h"

namespace pekemaru::platform {

namespace {

// The X input method server that XMODIFIERS names ("@im=NAME"); none for the local input
// method and for the ones SDL speaks over D-Bus (matched as SDL matches them).
std::optional<std::string> namedServer() {
    const char* modifiers = std::getenv("XMODIFIERS");
    if (modifiers == nullptr) return std::nullopt;
    const std::string_view named(modifiers);
    if (named.find("@im=ibus") != std::string_view::npos ||
        named.find("@im=fcitx") != std::string_view::npos)
        return std::nullopt;
    const std::size_t at = named.find("@im=");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string name(named.substr(at + 4, named.find('@', at + 4) - (at + 4)));
    if (name.empty() || name == "none" || name == "local") return std::nullopt;
    return name;
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's input method calls, loaded from the library SDL uses.
struct XimCalls {
    char* (*setLocaleModifiers)(const char*);
    XIM (*openIM)(Display*, void*, char*, char*);
    Status (*closeIM)(XIM);
    char* (*setIMValues)(XIM, ...);
    XIC (*createIC)(XIM, ...);
    void (*destroyIC)(XIC);
    void (*setICFocus)(XIC);
    void (*unsetICFocus)(XIC);
    int (*utf8LookupString)(XIC, XKeyPressedEvent*, char*, int, KeySym*, Status*);
    char* (*utf8ResetIC)(XIC);
    int (*free)(void*);
    Window (*defaultRootWindow)(Display*);
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*);
    int (*selectInput)(Display*, Window, long);
    Atom (*internAtom)(Display*, const char*, Bool);
    Window (*selectionOwner)(Display*, Atom);
    int (*sync)(Display*, Bool);
    Bool (*checkTypedWindowEvent)(Display*, Window, int, XEvent*);
    Bool (*filterEvent)(XEvent*, Window);
};

XimCalls calls;

template <typename F>
bool load(void* library, F& function, const char* name) {
    function = reinterpret_cast<F>(SDL_LoadFunction(library, name));
    return function != nullptr;
}

bool loadCalls(void* library) {
    return load(library, calls.setLocaleModifiers, "XSetLocaleModifiers") &&
           load(library, calls.openIM, "XOpenIM") && load(library, calls.closeIM, "XCloseIM") &&
           load(library, calls.setIMValues, "XSetIMValues") &&
           load(library, calls.createIC, "XCreateIC") &&
           load(library, calls.destroyIC, "XDestroyIC") &&
           load(library, calls.setICFocus, "XSetICFocus") &&
           load(library, calls.unsetICFocus, "XUnsetICFocus") &&
           load(library, calls.utf8LookupString, "Xutf8LookupString") &&
           load(library, calls.utf8ResetIC, "Xutf8ResetIC") && load(library, calls.free, "XFree") &&
           load(library, calls.defaultRootWindow, "XDefaultRootWindow") &&
           load(library, calls.getWindowAttributes, "XGetWindowAttributes") &&
           load(library, calls.selectInput, "XSelectInput") &&
           load(library, calls.internAtom, "XInternAtom") &&
           load(library, calls.selectionOwner, "XGetSelectionOwner") &&
           load(library, calls.sync, "XSync") &&
           load(library, calls.checkTypedWindowEvent, "XCheckTypedWindowEvent") &&
           load(library, calls.filterEvent, "XFilterEvent");
}

// Runs `call` under the user's locale and XMODIFIERS, as Xlib reads them to find the
// server and its encoding; the program's locale is put back after, as SDL does.
template <typename Call>
auto underUserLocale(Call call) {
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string locale = current != nullptr ? current : "C";
    const char* currentModifiers = calls.setLocaleModifiers(nullptr);
    const std::string modifiers = currentModifiers != nullptr ? currentModifiers : "";
    std::setlocale(LC_ALL, "");
    calls.setLocaleModifiers("");
    const auto result = call();
    std::setlocale(LC_ALL, locale.c_str());
    calls.setLocaleModifiers(modifiers.c_str());
    return result;
}

void onDestroyed(XIM, XPointer self, XPointer) {
    reinterpret_cast<XInputMethod*>(self)->serverGone();
}

#endif

int onEvent(void* self, SDL_Event* event) {
    static_cast<XInputMethod*>(self)->passed(*event);
    return 1;
}

// At most this many commits wait for translation (one batch of SDL's events holds fewer).
constexpr std::size_t commitsKept = 64;

}  // namespace

XInputMethod::SdlTakesNone::SdlTakesNone() {
    if (!namedServer()) return;
    modifiers_ = std::getenv("XMODIFIERS");
    // Xlib's XOpenIM fails for a server that does not run, and SDL goes without.
    changed_ = setenv("XMODIFIERS", "@im=pekemaru-no-server", 1) == 0;
}

XInputMethod::SdlTakesNone::~SdlTakesNone() {
    if (changed_) setenv("XMODIFIERS", modifiers_.c_str(), 1);
}

XInputMethod::~XInputMethod() {
    close();
}

bool XInputMethod::attach(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const std::optional<std::string> server = namedServer();
    if (!server) return false;
    const std::optional<XlibWindow> xlib = xlibWindowOf(window);
    if (!xlib) return false;
    library_ = xlib->library;
    if (!loadCalls(library_)) return false;
    display_ = xlib->display;
    window_ = xlib->window;
    focused_ = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    // Each server owns the selection "@server=NAME" while it runs, with the window whose
    // destruction ends it.
    serverAtom_ =
        calls.internAtom(static_cast<Display*>(display_), ("@server=" + *server).c_str(), False);
    // A server that starts names itself in the root window's XIM_SERVERS: that change is
    // watched on SDL's connection, whatever else SDL watches there.
    serversAtom_ = calls.internAtom(static_cast<Display*>(display_), "XIM_SERVERS", False);
    root_ = calls.defaultRootWindow(static_cast<Display*>(display_));
    XWindowAttributes root{};
    if (calls.getWindowAttributes(static_cast<Display*>(display_), root_, &root) != 0)
        calls.selectInput(static_cast<Display*>(display_), root_,
                          root.your_event_mask | PropertyChangeMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(onEvent, this);
    watching_ = true;
    open();
    return true;
#else
    (void)window;
    return false;
#endif
}

void XInputMethod::close() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (watching_) SDL_DelEventWatch(onEvent, this);
    watching_ = false;
    noticeLoss();
    if (ic_ != nullptr) calls.destroyIC(static_cast<XIC>(ic_));
    if (im_ != nullptr) calls.closeIM(static_cast<XIM>(im_));
    ic_ = nullptr;
    im_ = nullptr;
    commits_.clear();
#endif
    if (library_ != nullptr) SDL_UnloadObject(library_);
    library_ = nullptr;
}

bool XInputMethod::open() {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto* const display = static_cast<Display*>(display_);
    const Window owner = calls.selectionOwner(display, serverAtom_);
    if (owner == None) return false;
    const XIM im =
        underUserLocale([&] { return calls.openIM(display, nullptr, nullptr, nullptr); });
    if (im == nullptr) return false;
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), onDestroyed};
    calls.setIMValues(im, XNDestroyCallback, &destroyed, nullptr);
    im_ = im;
    serverWindow_ = owner;
    if (!createContext()) {
        calls.closeIM(im);
        im_ = nullptr;
        return false;
    }
    return true;
#else
    return false;
#endif
}

bool XInputMethod::createContext() {
#if defined(SDL_VIDEO_DRIVER_X11)
    ic_ = calls.createIC(static_cast<XIM>(im_), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                         XNClientWindow, static_cast<Window>(window_), XNFocusWindow,
                         static_cast<Window>(window_), nullptr);
    if (ic_ != nullptr && focused_) calls.setICFocus(static_cast<XIC>(ic_));
#endif
    return ic_ != nullptr;
}

void XInputMethod::serverGone() {
    // Xlib frees both right after this returns.
    im_ = nullptr;
    ic_ = nullptr;
    serverWindow_ = 0;
    lost_ = true;
}

void XInputMethod::afterPump() {
    // A restart may have brought the next server already.
    if (std::exchange(lost_, false) && ic_ == nullptr) open();
}

void XInputMethod::noticeLoss() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Xlib waits for a server's answer without looking at the server's end: before a call
    // that waits, an end already on its way is handed to Xlib, which lets the context go.
    if (ic_ == nullptr || serverWindow_ == 0) return;
    auto* const display = static_cast<Display*>(display_);
    calls.sync(display, False);
    XEvent event;
    if (calls.checkTypedWindowEvent(display, static_cast<Window>(serverWindow_), DestroyNotify,
                                    &event) == True)
        calls.filterEvent(&event, None);
#endif
}

void XInputMethod::passed(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    XEvent x = event.syswm.msg->msg.x11.event;
    // A server has started: taken up now, so that the keys after it go to it.
    if (x.type == PropertyNotify && x.xproperty.window == static_cast<Window>(root_) &&
        x.xproperty.atom == static_cast<Atom>(serversAtom_) &&
        x.xproperty.state == PropertyNewValue && ic_ == nullptr && !lost_) {
        open();
        return;
    }
    // Xlib hands a commit over as a key press of key code 0 and keeps its text for the
    // next lookup only: it is looked up now, as SDL passes it on.
    if (x.type != KeyPress || x.xkey.keycode != 0) return;
    std::string text;
    if (ic_ != nullptr && x.xkey.window == static_cast<Window>(window_)) {
        text.resize(256);
        bool overflow = false;
        for (int round = 0; round < 2; ++round) {
            KeySym keysym = NoSymbol;
            Status status = XLookupNone;
            const int length =
                calls.utf8LookupString(static_cast<XIC>(ic_), &x.xkey, text.data(),
                                       static_cast<int>(text.size()), &keysym, &status);
            overflow = status == XBufferOverflow;
            if (overflow && length > 0) {
                text.resize(static_cast<std::size_t>(length));
                continue;
            }
            const bool chars = status == XLookupChars || status == XLookupBoth;
            text.resize(chars && length > 0 ? static_cast<std::size_t>(length) : 0);
            break;
        }
        if (overflow) text.clear();
    }
    if (commits_.size() == commitsKept) commits_.pop_front();
    commits_.push_back(std::move(text));
#else
    (void)event;
#endif
}

std::string XInputMethod::takeCommit() {
    if (commits_.empty()) return {};
    std::string text = std::move(commits_.front());
    commits_.pop_front();
    return text;
}

void XInputMethod::focus(bool focused) {
#if defined(SDL_VIDEO_DRIVER_X11)
    focused_ = focused;
    if (ic_ == nullptr) return;
    if (focused)
        calls.setICFocus(static_cast<XIC>(ic_));
    else
        calls.unsetICFocus(static_cast<XIC>(ic_));
#else
    (void)focused;
#endif
}

void XInputMethod::reset() {
#if defined(SDL_VIDEO_DRIVER_X11)
    noticeLoss();
    if (ic_ == nullptr) return;
    if (char* left = calls.utf8ResetIC(static_cast<XIC>(ic_))) calls.free(left);
#endif
}

}  // namespace pekemaru::platform

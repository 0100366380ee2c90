#include "support/x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace pekemaru::testing {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler previousErrorHandler = nullptr;

// Windows come and go while the test looks at them: a program that has just ended still
// has windows in the tree until the server has destroyed them, and a dialog may close
// between XQueryTree and XGetWMName. A request about a window that is gone then fails
// like any request that finds nothing, instead of Xlib's default handler ending the test.
int ignoreVanishedWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->error_code == BadMatch)
        return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

bool named(Display* display, Window window, Atom property, const std::string& title) {
    XTextProperty name{};
    if (XGetTextProperty(display, window, &name, property) == 0 || name.value == nullptr)
        return false;
    const bool match = title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    return match;
}

std::optional<Window> searchTree(Display* display, Window window, const std::string& title) {
    // The name's bytes whatever its type: SDL's dialogs name themselves in UTF8_STRING,
    // which XFetchName does not return; weston's window has only _NET_WM_NAME.
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    if (named(display, window, XA_WM_NAME, title) || named(display, window, netName, title))
        return window;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i)
        found = searchTree(display, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

X11Session::X11Session() : display_(XOpenDisplay(nullptr)) {
    const ErrorHandler before = XSetErrorHandler(ignoreVanishedWindows);
    if (before != ignoreVanishedWindows) previousErrorHandler = before;
}

X11Session::~X11Session() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<Window> X11Session::findWindow(const std::string& title) {
    return searchTree(display_, XDefaultRootWindow(display_), title);
}

X11Session::Size X11Session::clientSize(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return {};
    return {attributes.width, attributes.height};
}

bool X11Session::focus(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return false;
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    return focused == window;
}

void X11Session::movePointer(Window window, int x, int y) {
    XWarpPointer(display_, None, window, 0, 0, 0, 0, x, y);
    XSync(display_, False);
}

Capture X11Session::capture(Window window) {
    const Size size = clientSize(window);
    Capture capture;
    if (size.width <= 0 || size.height <= 0) return capture;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), XAllPlanes(), ZPixmap);
    if (image == nullptr) return capture;
    capture.width = size.width;
    capture.height = size.height;
    capture.pixels.resize(static_cast<std::size_t>(size.width) *
                          static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // A 24-bit TrueColor visual: red, green and blue masks of 0xFF0000, 0xFF00, 0xFF.
            capture.pixels[static_cast<std::size_t>(y * size.width + x)] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
        }
    }
    XDestroyImage(image);
    return capture;
}

}  // namespace pekemaru::testing

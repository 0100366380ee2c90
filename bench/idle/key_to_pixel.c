// Key-to-changed-pixel latency of an X window: for each key given, takes the window's
// image, sends the key through XTest, and reads the image again until it differs; prints
// the milliseconds, one line per key (or "timeout").
//   key_to_pixel WINDOW_ID PAUSE_MS KEYSYM...
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static XImage* grab(Display* display, Window window, int width, int height) {
    return XGetImage(display, window, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
}

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 1;
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const int pause = atoi(argv[2]);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    for (int i = 3; i < argc; ++i) {
        XImage* before = grab(display, window, attributes.width, attributes.height);
        const size_t bytes = (size_t)before->bytes_per_line * (size_t)before->height;
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[i]));
        const double sent = nowMs();
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
        double latency = -1;
        while (nowMs() - sent < 1000) {
            XImage* after = grab(display, window, attributes.width, attributes.height);
            const int changed = memcmp(before->data, after->data, bytes) != 0;
            XDestroyImage(after);
            if (changed) {
                latency = nowMs() - sent;
                break;
            }
            // A moment between looks, so that the server is not kept from the program's
            // own drawing by a stream of image requests.
            usleep(200);
        }
        XDestroyImage(before);
        if (latency < 0)
            printf("timeout\n");
        else
            printf("%.2f\n", latency);
        fflush(stdout);
        usleep((useconds_t)pause * 1000);
    }
    XCloseDisplay(display);
    return 0;
}

/*
 * Keeps the visible part of the grid in step with the window's size and the mouse. Track clicks,
 * thumb drags and wheel turns are each turned into a position and passed to scrollTo, which limits
 * it and redraws only on a change. A drag spans several events: the press records the bar and the
 * grab point, motion uses them, and the left button's release ends it.
 */
#include <algorithm>

#include "platform/window/backend.h"

// The view of a window that is not the grid's size: its layout, and the scroll bars
// that the mouse moves (clicks on the track, thumb drags, the wheel).
namespace pekemaru::platform {

namespace {

constexpr int wheelRows = 3;

// Right and bottom edges are exclusive, so an empty rectangle contains no point.
bool inside(PixelRect r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

int along(const ScrollBar& bar, int x, int y) {
    return bar.vertical ? y - bar.track.y : x - bar.track.x;
}

int thumbStart(const ScrollBar& bar) {
    return bar.vertical ? bar.thumb.y - bar.track.y : bar.thumb.x - bar.track.x;
}

}  // namespace

void WindowPlatform::relayout() {
    if (window_ == nullptr) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // The current view goes in as well as the new size, and its replacement is only marked for
    // redrawing here, whereas scrollTo redraws at once.
    view_ = layoutView(width, height, frame_->cellSize(), view_);
    windowRedrawOwed_ = true;
    placeInputRect();
}

void WindowPlatform::scrollTo(bool vertical, int position) {
    const ScrollBar& bar = vertical ? view_.vertical : view_.horizontal;
    // Clamping before the comparison makes a push past either end a no-op once the bar is there.
    position = std::clamp(position, 0, bar.maximum);
    if (!bar.shown || position == bar.position) return;
    view_ = scrolledTo(view_, frame_->cellSize(), vertical, position);
    redrawWindow();
    placeInputRect();
}

bool WindowPlatform::handleMouse(const SDL_Event& sdl) {
    switch (sdl.type) {
        case SDL_MOUSEBUTTONDOWN: {
            const int x = sdl.button.x;
            const int y = sdl.button.y;
            for (const ScrollBar* bar : {&view_.vertical, &view_.horizontal}) {
                if (!bar->shown || !inside(bar->track, x, y)) continue;
                // Other buttons on a bar are consumed without scrolling.
                if (sdl.button.button != SDL_BUTTON_LEFT) return true;
                if (inside(bar->thumb, x, y)) {
                    dragBar_ = bar->vertical ? 1 : 2;
                    // Remembers where in the thumb it was gripped, so it doesn't jump: a press at
                    // 50 on a thumb starting at 40 stores 10, and motion to 70 then asks for a
                    // thumb start of 60.
                    dragGrab_ = along(*bar, x, y) - thumbStart(*bar);
                } else {
                    scrollTo(bar->vertical, positionForTrackClick(*bar, along(*bar, x, y)));
                }
                return true;
            }
            return inside(view_.corner, x, y);
        }
        case SDL_MOUSEMOTION: {
            // Once a drag is on, the pointer may leave the track and still move the bar.
            if (dragBar_ == 0) return false;
            const ScrollBar& bar = dragBar_ == 1 ? view_.vertical : view_.horizontal;
            const int offset = along(bar, sdl.motion.x, sdl.motion.y) - dragGrab_;
            scrollTo(bar.vertical, positionForThumb(bar, offset));
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            if (dragBar_ == 0 || sdl.button.button != SDL_BUTTON_LEFT) return false;
            dragBar_ = 0;
            return true;
        case SDL_MOUSEWHEEL: {
            // SDL counts y as positive away from the user, so it is negated to count rows
            // downwards; a flipped wheel has both signs reversed. An unflipped y of -2 gives down
            // 2, which is six rows.
            int down = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? sdl.wheel.y : -sdl.wheel.y;
            int right = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.x : sdl.wheel.x;
            // Without a vertical bar the wheel moves the horizontal one.
            if (!view_.vertical.shown && right == 0) std::swap(down, right);
            if (down != 0) scrollTo(true, view_.vertical.position + down * wheelRows);
            if (right != 0) scrollTo(false, view_.horizontal.position + right * wheelRows);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace pekemaru::platform

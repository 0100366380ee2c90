#pragma once

#include "platform/drawing/framebuffer.h"
#include "platform/platform.h"

namespace pekemaru::platform {

// One scroll bar: which first row (or column) of the grid the view shows and how far it
// may go. Only whole rows (columns) are scrolled.
struct ScrollBar {
    bool shown = false;
    bool vertical = false;
    int position = 0;  // 0..maximum
    int maximum = 0;
    int page = 0;     // whole rows (columns) the view shows
    PixelRect track;  // where the bar stands in the window
    PixelRect thumb;
};

// How the grid's image is laid out in a window of some size.
//
// A window smaller than the grid shows a part of it, by whole rows and columns, with
// scroll bars where it is more than one cell short. A window larger than the grid (it can
// only get there when maximised) shows the grid scaled by the largest whole factor that
// fits, centred; the rest of the window shows the background colour.
struct ViewLayout {
    int scale = 1;
    PixelRect content;  // the window's area that shows the grid's image
    int sourceX = 0;    // grid pixel shown at content's top-left (before scaling)
    int sourceY = 0;
    ScrollBar vertical;
    ScrollBar horizontal;
    PixelRect corner;  // between the two bars, when both are shown

    // The grid pixel rectangle `grid` as it lands in the window, clipped to `content`.
    PixelRect toWindow(PixelRect grid) const;
    // Whether window point (x, y) shows grid pixels.
    bool inContent(int x, int y) const;
};

// Thickness of our scroll bars for a cell size (they scale with the font).
int scrollBarThickness(CellSize cell);

// The layout of a window of `windowWidth` x `windowHeight` for a grid of `cell`-sized
// cells, keeping the scroll positions of `previous` where they are still in range.
ViewLayout layoutView(int windowWidth, int windowHeight, CellSize cell, const ViewLayout& previous);

// The layout after moving a bar to `position` (clamped into its range).
ViewLayout scrolledTo(const ViewLayout& layout, CellSize cell, bool vertical, int position);

// The position a bar takes when its thumb is dragged so that its top (left) edge stands
// `thumbOffset` pixels into the track.
int positionForThumb(const ScrollBar& bar, int thumbOffset);

// Clicking the track outside the thumb pages towards the click: the new position.
int positionForTrackClick(const ScrollBar& bar, int along);

}  // namespace pekemaru::platform

/*
 * Works out which part of the character grid a window shows, where and how large, and turns thumb
 * drags and track clicks into scroll positions. layoutView() decides on bars and scale for a
 * window size, then has each axis laid out separately and the thumbs placed. scrolledTo() changes
 * only the position within such a layout, and the two positionFor functions compute positions that
 * suit it. Nothing is stored between calls: each function works on the values passed in, so the
 * caller must keep the returned layout and pass it on for scroll positions to last.
 */
#include "platform/window/view.h"

#include <algorithm>

namespace pekemaru::platform {

namespace {

constexpr int gridColumns = Framebuffer::columns;
constexpr int gridRows = Framebuffer::rows;

// Places a bar's thumb inside its track from the bar's position, range and page.
void placeThumb(ScrollBar& bar) {
    // The thumb takes the page's share of the track, and the position's share of the remaining
    // travel is its offset. With a track of 300 by 16, page 20 and maximum 4, the thumb is 300 *
    // 20 / 24 = 250 long, which leaves 50 to travel; position 2 puts it at 25.
    const bool vertical = bar.vertical;
    const int length = vertical ? bar.track.height : bar.track.width;
    const int thickness = vertical ? bar.track.width : bar.track.height;
    const int units = bar.maximum + bar.page;
    int thumbLength = units > 0 ? length * std::max(bar.page, 1) / units : length;
    // Keeps the thumb large enough to grab. The inner min matters on a very short track:
    // std::clamp needs its lower bound not to exceed the upper one.
    thumbLength = std::clamp(thumbLength, std::min(length, std::max(thickness / 2, 8)), length);
    const int travel = length - thumbLength;
    const int offset = bar.maximum > 0 ? travel * bar.position / bar.maximum : 0;
    bar.thumb = bar.track;
    if (vertical) {
        bar.thumb.y += offset;
        bar.thumb.height = thumbLength;
    } else {
        bar.thumb.x += offset;
        bar.thumb.width = thumbLength;
    }
}

// One axis of the layout: how many whole cells the client shows, the bar's range, and
// where the grid's image stands along this axis.
struct Axis {
    int contentStart = 0;
    int contentLength = 0;
    // In grid pixels, while the two fields above are in window pixels.
    int sourceStart = 0;
};

// `bar` is read as well as written: its position comes in from the previous layout. With a bar,
// the scale is not used, because layoutView() enlarges the grid only when no bar is shown.
Axis layoutAxis(int client, int gridPixels, int cellPixels, int cells, int scale, bool barShown,
                ScrollBar& bar) {
    Axis axis;
    if (barShown) {
        bar.shown = true;
        bar.page = client / cellPixels;
        // The range of the bar: 0 to the cells less the whole cells shown, less one.
        bar.maximum = std::max(0, cells - bar.page - 1);
        // A larger window shows more cells and so lowers the maximum, which can leave the old
        // position out of range.
        bar.position = std::clamp(bar.position, 0, bar.maximum);
        axis.sourceStart = bar.position * cellPixels;
        axis.contentLength = std::min(client, gridPixels - axis.sourceStart);
        return axis;
    }
    // Resets the whole bar, its position and its `vertical` flag included, so a bar that
    // disappears and returns later starts at 0.
    bar = ScrollBar{};
    const int shown = gridPixels * scale;
    if (client >= shown) {
        // Centres the image: 640 pixels in a client of 1000 start at 180.
        axis.contentStart = (client - shown) / 2;
        axis.contentLength = shown;
    } else {
        // Slightly too small for the grid but not enough for a bar: the image starts at its first
        // pixel and is cut off at the far end.
        axis.contentLength = client;
    }
    return axis;
}

}  // namespace

// Scales first and clips afterwards. At scale 2, with content at (100, 50) and no scrolling, {10,
// 5, 8, 16} becomes {120, 60, 16, 32}. If nothing is left after clipping, the result is an empty
// rectangle, which callers test by its size.
PixelRect ViewLayout::toWindow(PixelRect grid) const {
    int left = content.x + (grid.x - sourceX) * scale;
    int top = content.y + (grid.y - sourceY) * scale;
    int right = left + grid.width * scale;
    int bottom = top + grid.height * scale;
    left = std::max(left, content.x);
    top = std::max(top, content.y);
    right = std::min(right, content.x + content.width);
    bottom = std::min(bottom, content.y + content.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

bool ViewLayout::inContent(int x, int y) const {
    return x >= content.x && y >= content.y && x < content.x + content.width &&
           y < content.y + content.height;
}

int scrollBarThickness(CellSize cell) {
    // One and a half cell widths, but at least 10: a cell 8 wide gives 12, one 6 wide gives 10.
    return std::max(10, cell.width * 3 / 2);
}

ViewLayout layoutView(int windowWidth, int windowHeight, CellSize cell,
                      const ViewLayout& previous) {
    const int gridWidth = gridColumns * cell.width;
    const int gridHeight = gridRows * cell.height;
    const int thickness = scrollBarThickness(cell);
    windowWidth = std::max(windowWidth, 0);
    windowHeight = std::max(windowHeight, 0);

    // A bar is shown when the client area is more than one cell short of the grid; showing
    // one makes the client smaller across it, which may call for the other.
    bool vertical = false;
    bool horizontal = false;
    int clientWidth = windowWidth;
    int clientHeight = windowHeight;
    // The client only shrinks as bars appear, so the choice settles within three passes. With a
    // 640 x 400 grid, 8 x 16 cells and bars 12 thick, a 640 x 380 window first gets the vertical
    // bar; that leaves 628 pixels, less than 632, so the second pass adds the horizontal one.
    for (int pass = 0; pass < 3; ++pass) {
        clientWidth = std::max(0, windowWidth - (vertical ? thickness : 0));
        clientHeight = std::max(0, windowHeight - (horizontal ? thickness : 0));
        vertical = clientHeight < gridHeight - cell.height;
        horizontal = clientWidth < gridWidth - cell.width;
    }
    clientWidth = std::max(0, windowWidth - (vertical ? thickness : 0));
    clientHeight = std::max(0, windowHeight - (horizontal ? thickness : 0));

    ViewLayout layout;
    // A window up to one cell short has no bars, yet the division gives 0, hence the lower limit
    // of 1. For a 640 x 400 grid, 1500 x 900 gives scale 2.
    if (!vertical && !horizontal)
        layout.scale = std::max(1, std::min(clientWidth / gridWidth, clientHeight / gridHeight));
    // Must be set before layoutAxis(), which clamps these positions into the new range.
    layout.vertical.position = previous.vertical.position;
    layout.horizontal.position = previous.horizontal.position;
    const Axis across = layoutAxis(clientWidth, gridWidth, cell.width, gridColumns, layout.scale,
                                   horizontal, layout.horizontal);
    const Axis down = layoutAxis(clientHeight, gridHeight, cell.height, gridRows, layout.scale,
                                 vertical, layout.vertical);
    layout.content = {across.contentStart, down.contentStart, across.contentLength,
                      down.contentLength};
    layout.sourceX = across.sourceStart;
    layout.sourceY = down.sourceStart;

    // Only after layoutAxis(), which clears this flag when it resets a hidden bar. placeThumb()
    // below depends on it.
    layout.vertical.vertical = true;
    if (vertical) {
        layout.vertical.track = {windowWidth - thickness, 0, thickness, clientHeight};
        placeThumb(layout.vertical);
    }
    if (horizontal) {
        layout.horizontal.track = {0, windowHeight - thickness, clientWidth, thickness};
        placeThumb(layout.horizontal);
    }
    if (vertical && horizontal)
        layout.corner = {windowWidth - thickness, windowHeight - thickness, thickness, thickness};
    return layout;
}

// Returns a changed copy; without a shown bar on that axis, the layout comes back as it was. The
// scale needs no handling, as it is 1 whenever there is a bar.
ViewLayout scrolledTo(const ViewLayout& layout, CellSize cell, bool vertical, int position) {
    ViewLayout moved = layout;
    ScrollBar& bar = vertical ? moved.vertical : moved.horizontal;
    if (!bar.shown) return moved;
    bar.position = std::clamp(position, 0, bar.maximum);
    if (vertical) {
        moved.sourceY = bar.position * cell.height;
        // The track is as long as the client area, so it stands in for the window size, which is
        // not passed in.
        moved.content.height = std::min(bar.track.height, gridRows * cell.height - moved.sourceY);
    } else {
        moved.sourceX = bar.position * cell.width;
        moved.content.width = std::min(bar.track.width, gridColumns * cell.width - moved.sourceX);
    }
    placeThumb(bar);
    return moved;
}

// The reverse of placeThumb(), rounded to the nearest position by adding half the travel. With 50
// pixels of travel and maximum 4, an offset of 20 gives (80 + 25) / 50 = 2, and 18 gives 1. A
// thumb that cannot move gives 0, and offsets beyond the track are clamped.
int positionForThumb(const ScrollBar& bar, int thumbOffset) {
    const bool vertical = bar.vertical;
    const int length = vertical ? bar.track.height : bar.track.width;
    const int thumbLength = vertical ? bar.thumb.height : bar.thumb.width;
    const int travel = length - thumbLength;
    if (travel <= 0 || bar.maximum <= 0) return 0;
    const int position = (thumbOffset * bar.maximum + travel / 2) / travel;
    return std::clamp(position, 0, bar.maximum);
}

// `along` counts from the start of the track, not of the window. With position 30, page 20 and
// maximum 60, a click before the thumb gives 10, one after it 50, and one on it leaves 30.
int positionForTrackClick(const ScrollBar& bar, int along) {
    const bool vertical = bar.vertical;
    const int thumbStart = vertical ? bar.thumb.y - bar.track.y : bar.thumb.x - bar.track.x;
    const int thumbLength = vertical ? bar.thumb.height : bar.thumb.width;
    // At least one, so that a click still scrolls when not even one whole cell fits.
    const int step = std::max(bar.page, 1);
    if (along < thumbStart) return std::max(0, bar.position - step);
    if (along >= thumbStart + thumbLength) return std::min(bar.maximum, bar.position + step);
    return bar.position;
}

}  // namespace pekemaru::platform

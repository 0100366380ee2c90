/*
 * Brings the composed grid image onto the screen. Changes collect as rectangles in the
 * framebuffer's damage and in extraDamage_, both in grid pixels; present uploads them at once or
 * leaves them due, and flush chooses between a partial upload and a redraw of the whole window.
 * Both ways copy grid pixels through the view, lay an open composition over them and invert the
 * caret last. The caret and composition methods paint nothing on the window themselves: they mark
 * their old and new places as damage for the next flush.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/window/backend.h"

// Making the composed image visible: copying damaged rectangles of the framebuffer into
// the window's surface (moved and scaled by the view), the caret over them, and
// uploading them.
namespace pekemaru::platform {

namespace {

constexpr Uint32 trackColor = 0xD8D8D8;
constexpr Uint32 thumbColor = 0x909090;
constexpr Uint32 cornerColor = 0xC0C0C0;
// With more damaged rectangles than this, uploadGrid copies one rectangle around them all.
constexpr std::size_t maxRectsPerUpload = 8;
constexpr int caretWidth = 2;

// The smallest rectangle holding both; an empty one adds nothing, so a union can start from an
// empty rectangle. {0, 0, 2, 2} and {5, 1, 3, 4} give {0, 0, 8, 5}, which also covers pixels that
// were in neither.
PixelRect unite(PixelRect a, PixelRect b) {
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

SDL_Rect toSdl(PixelRect r) {
    return {r.x, r.y, r.width, r.height};
}

// Writes `count` pixels of our format to `target` in the surface's format.
void writeRow(const SDL_Surface* surface, const Pixel* row, int count, void* target) {
    switch (surface->format->format) {
        case SDL_PIXELFORMAT_RGB888:
            std::memcpy(target, row, static_cast<std::size_t>(count) * sizeof(Pixel));
            break;
        case SDL_PIXELFORMAT_ARGB8888: {
            // Same layout, but the top byte is alpha here and must be opaque: 0x00123456 becomes
            // 0xFF123456.
            auto* out = static_cast<Pixel*>(target);
            for (int i = 0; i < count; ++i)
                out[i] = row[i] | 0xFF000000u;
            break;
        }
        default:
            SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_RGB888, row, count * 4,
                              surface->format->format, target, surface->pitch);
            break;
    }
}

// Takes `rgb` as 0xRRGGBB and maps it to the surface's format. An empty rectangle draws nothing,
// so callers need not check.
void fill(SDL_Surface* surface, PixelRect rect, Uint32 rgb) {
    if (rect.width <= 0 || rect.height <= 0) return;
    const SDL_Rect r = toSdl(rect);
    SDL_FillRect(surface, &r,
                 SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                            static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb)));
}

}  // namespace

// The surface is fetched when first needed and then kept; after a failure the next call asks
// again. SDL invalidates it when the window is resized, so surface_ must be null again before the
// next use.
SDL_Surface* WindowPlatform::surface() {
    if (surface_ == nullptr && window_ != nullptr) surface_ = SDL_GetWindowSurface(window_);
    return surface_;
}

void WindowPlatform::present() {
    if (frame_->damage().empty() && extraDamage_.empty() && !redrawDue_) return;
    idleRun_.end();
    presentDue_ = true;
    // Too soon after the last upload, the damage just stays collected and presentDue_ remains set
    // for a later flush.
    if (SDL_GetTicks() - lastUploadMs_ >= frameMs_) flush();
}

void WindowPlatform::reportFrameShown() {
    if (!reportFirstFrame_) return;
    // Cleared before printing, so the line appears at most once.
    reportFirstFrame_ = false;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(stderr, "first frame at %lld ms\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count()));
}

void WindowPlatform::flush() {
    presentDue_ = false;
    lastUploadMs_ = SDL_GetTicks();
    // With nothing to draw on, the damage is dropped so that the lists do not grow; redrawDue_ is
    // left as it was.
    if (surface() == nullptr) {
        frame_->clearDamage();
        extraDamage_.clear();
        return;
    }
    // A full redraw covers every damaged rectangle and empties both lists itself.
    if (redrawDue_) {
        redrawWindow();
        return;
    }
    // Copied, because clearDamage below empties the framebuffer's own list.
    std::vector<PixelRect> rects = frame_->damage();
    rects.insert(rects.end(), extraDamage_.begin(), extraDamage_.end());
    frame_->clearDamage();
    extraDamage_.clear();
    uploadGrid(rects);
}

void WindowPlatform::uploadGrid(const std::vector<PixelRect>& gridRects) {
    SDL_Surface* target = surface();
    if (target == nullptr || gridRects.empty()) return;
    std::vector<PixelRect> rects;
    if (gridRects.size() > maxRectsPerUpload) {
        PixelRect all;
        for (const PixelRect& r : gridRects)
            all = unite(all, r);
        rects.push_back(all);
    } else {
        rects = gridRects;
    }
    // The caret's cell is copied again with the rest, so that it is inverted exactly once.
    if (caretDrawn()) rects.push_back(caretRect());

    std::vector<SDL_Rect> shown;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    for (const PixelRect& r : rects) {
        copyToSurface(target, r);
        // Damage scrolled out of view has no width in the window and is not uploaded.
        const PixelRect w = view_.toWindow(r);
        if (w.width > 0) shown.push_back(toSdl(w));
    }
    // Must follow all the copying: a later copy over the caret would wipe out its inversion.
    drawCaret(target);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (shown.empty()) return;
    SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
    reportFrameShown();
}

// Paints in layers: margins, grid image, caret, scroll bars. The bars come after the background
// fill, which would cover them. A partial upload stays within the view's content, so a moved
// scroll bar needs this path to show.
void WindowPlatform::redrawWindow() {
    // Only a redraw of something the program drew counts as its first frame, not the
    // black of a window just shown.
    const bool drawn = !frame_->damage().empty() || !extraDamage_.empty();
    redrawDue_ = false;
    presentDue_ = false;
    frame_->clearDamage();
    extraDamage_.clear();
    SDL_Surface* target = surface();
    if (target == nullptr) return;
    lastUploadMs_ = SDL_GetTicks();
    // Margins around a scaled or centred view show the background colour.
    if (view_.content.width < target->w || view_.content.height < target->h)
        fill(target, {0, 0, target->w, target->h}, toPixel(background_));
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    copyToSurface(target, {0, 0, frame_->width(), frame_->height()});
    drawCaret(target);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    drawScrollBars(target);
    SDL_UpdateWindowSurface(window_);
    if (drawn) reportFrameShown();
}

// Walks the window's pixels and maps each back to the grid, so one grid pixel is repeated when
// scaled. With scale 2, content.y 10 and sourceY 0, window rows 14 and 15 both give grid row 2.
void WindowPlatform::copyToSurface(SDL_Surface* target, PixelRect grid) {
    const PixelRect w = view_.toWindow(grid);
    if (w.width <= 0 || w.height <= 0) return;
    const int scale = view_.scale;
    const Pixel* image = frame_->displayPixels();
    const int imageWidth = frame_->width();
    const int cellHeight = frame_->cellSize().height;
    std::vector<Pixel> scaled;
    scaled.resize(static_cast<std::size_t>(w.width));
    for (int y = w.y; y < w.y + w.height; ++y) {
        const int gy = view_.sourceY + (y - view_.content.y) / scale;
        const int gx = view_.sourceX + (w.x - view_.content.x) / scale;
        const Pixel* source = image + static_cast<std::size_t>(gy) * imageWidth + gx;
        const bool composed =
            std::any_of(preeditRuns_.begin(), preeditRuns_.end(),
                        [&](const PreeditRun& run) { return run.row == gy / cellHeight; });
        // An unscaled row without composition is copied straight from the image; any other is
        // first built pixel by pixel in `scaled`. The composition is only laid over here, never
        // written into the grid's image, so copying again after it ends brings the grid back.
        if (scale > 1 || composed) {
            for (int x = w.x; x < w.x + w.width; ++x) {
                const int sx = view_.sourceX + (x - view_.content.x) / scale;
                const Pixel* over = composed ? preeditPixel(sx, gy) : nullptr;
                scaled[static_cast<std::size_t>(x - w.x)] =
                    over != nullptr ? *over : image[static_cast<std::size_t>(gy) * imageWidth + sx];
            }
            source = scaled.data();
        }
        // The pitch is the surface's row length in bytes, which may exceed its width times the
        // pixel size.
        auto* row = static_cast<Uint8*>(target->pixels) +
                    static_cast<std::size_t>(y) * target->pitch +
                    static_cast<std::size_t>(w.x) * target->format->BytesPerPixel;
        writeRow(target, source, w.width, row);
    }
}

PixelRect WindowPlatform::caretRect() const {
    const CellSize cell = frame_->cellSize();
    // While a composition shows, the caret stands after it, where typing goes on.
    const CaretPlace place = caretAfterPreedit(preeditRuns_, caretColumn_, caretRow_);
    // Column 80 lies just past the last cell, so the caret is pulled back inside: in a 640 pixel
    // wide frame with 8 pixel cells, x is 638 instead of 640.
    const int x = std::min(place.column * cell.width, frame_->width() - caretWidth);
    return {x, place.row * cell.height, caretWidth, cell.height};
}

// Writes pixels directly, so the caller holds the surface's lock. Inverting twice restores the
// original, so the pixels beneath must have been freshly copied.
void WindowPlatform::drawCaret(SDL_Surface* target) {
    if (!caretDrawn()) return;
    // The caret inverts what it covers, so it stays visible on any colour.
    const PixelRect w = view_.toWindow(caretRect());
    const int bytes = target->format->BytesPerPixel;
    for (int y = w.y; y < w.y + w.height; ++y) {
        auto* row =
            static_cast<Uint8*>(target->pixels) + static_cast<std::size_t>(y) * target->pitch;
        for (int x = w.x; x < w.x + w.width; ++x) {
            Uint8* pixel = row + static_cast<std::size_t>(x) * bytes;
            // At most three bytes are inverted, which leaves the alpha byte of a little-endian
            // ARGB8888 pixel opaque.
            for (int i = 0; i < std::min(bytes, 3); ++i)
                pixel[i] = static_cast<Uint8>(~pixel[i]);
        }
    }
}

void WindowPlatform::drawScrollBars(SDL_Surface* target) {
    for (const ScrollBar* bar : {&view_.vertical, &view_.horizontal}) {
        if (!bar->shown) continue;
        fill(target, bar->track, trackColor);
        PixelRect thumb = bar->thumb;
        // A little inset, so that the thumb stands out from the track.
        if (bar->vertical) {
            // Two pixels go from each side: a thumb 16 wide becomes 12 wide.
            thumb.x += 2;
            thumb.width -= 4;
        } else {
            thumb.y += 2;
            thumb.height -= 4;
        }
        fill(target, thumb, thumbColor);
    }
    fill(target, view_.corner, cornerColor);
}

void WindowPlatform::blinkCaret(std::uint32_t now) {
    if (!caretBlinks()) return;
    // The signed difference survives the wrap of the tick counter: with the next blink at 5 and
    // now at 0xFFFFFFFE it is -7, so not due yet.
    if (static_cast<std::int32_t>(now - nextBlinkMs_) < 0) return;
    // Left alone, the caret stops blinking and stays shown (as desktop toolkits do), so
    // that a prompt nobody types at lets the program sleep.
    const bool tired = static_cast<std::int32_t>(now - blinkStartMs_) >= caretBlinkForMs;
    caretPhase_ = tired ? true : !caretPhase_;
    nextBlinkMs_ = now + caretBlinkMs;
    // Needed in both phases: hiding the caret means copying the plain pixels back over it.
    extraDamage_.push_back(caretRect());
    presentDue_ = true;
}

void WindowPlatform::setCaret(bool visible, int column, int row) {
    if (visible == caretVisible_ && column == caretColumn_ && row == caretRow_) return;
    idleRun_.end();
    // The old place must be marked before the fields change, since caretRect computes from them.
    if (caretDrawn()) extraDamage_.push_back(caretRect());
    caretVisible_ = visible;
    caretColumn_ = std::clamp(column, 0, Framebuffer::columns - 1);
    caretRow_ = std::clamp(row, 0, Framebuffer::rows - 1);
    // A moved caret shows at once and blinks from there.
    caretPhase_ = true;
    blinkStartMs_ = SDL_GetTicks();
    nextBlinkMs_ = blinkStartMs_ + caretBlinkMs;
    if (caretDrawn()) extraDamage_.push_back(caretRect());
    // An open composition moves along with the caret.
    if (!preeditShown_.empty()) showPreedit();
    placeInputRect();
}

void WindowPlatform::setLineInput(bool active) {
    if (active == translator_.lineInput()) return;
    translator_.setLineInput(active);
    // The translator has switched already, so this shows whatever composition it holds now and
    // repaints the cells of the old one.
    if (!preeditShown_.empty()) showPreedit();
    // The input method composes only during line input; outside it, it gets no keys.
    if (active) {
        SDL_StartTextInput();
        placeInputRect();
    } else {
        SDL_StopTextInput();
    }
    xim_.reset();
}

// Replaces the shown composition with the translator's current one. The old runs and caret are
// marked before preeditRuns_ changes and the new ones after it, because both places are derived
// from that list.
void WindowPlatform::showPreedit() {
    // The caret moves with the composition's end.
    if (caretDrawn()) extraDamage_.push_back(caretRect());
    damagePreedit();
    preeditShown_ = translator_.preedit();
    preeditRuns_ = layoutPreedit(preeditShown_, caretColumn_, caretRow_);
    if (!preeditRuns_.empty()) {
        if (!preeditFrame_) preeditFrame_ = std::make_unique<Framebuffer>(*glyphs_);
        // In reverse: the cells filled with white, the glyphs in the background colour.
        for (const PreeditRun& run : preeditRuns_) {
            // One cell for each code page byte, so a double-byte character takes two cells.
            std::vector<DisplayCell> cells;
            for (const char byte : run.bytes)
                cells.push_back({static_cast<std::uint8_t>(byte), Rgb{255, 255, 255}, true});
            preeditFrame_->drawRun(run.row, run.column, cells, background_);
        }
        // This frame's own damage is not used; damagePreedit marks the cells for the window
        // instead.
        preeditFrame_->clearDamage();
    }
    damagePreedit();
    if (caretDrawn()) extraDamage_.push_back(caretRect());
}

void WindowPlatform::damagePreedit() {
    const CellSize cell = frame_->cellSize();
    for (const PreeditRun& run : preeditRuns_) {
        // Each byte is one cell wide: 6 bytes from column 10 with 8 pixel cells cover x 80 to 127.
        extraDamage_.push_back({run.column * cell.width, run.row * cell.height,
                                static_cast<int>(run.bytes.size()) * cell.width, cell.height});
        presentDue_ = true;
    }
}

// The composition's pixel at a grid position, or nullptr where the grid itself shows. It indexes
// preeditFrame_ with frame_'s width, so the two framebuffers must have the same size.
const Pixel* WindowPlatform::preeditPixel(int x, int y) const {
    const CellSize cell = frame_->cellSize();
    const int column = x / cell.width;
    const int row = y / cell.height;
    for (const PreeditRun& run : preeditRuns_) {
        if (run.row == row && column >= run.column &&
            column < run.column + static_cast<int>(run.bytes.size())) {
            return preeditFrame_->displayPixels() + static_cast<std::size_t>(y) * frame_->width() +
                   x;
        }
    }
    return nullptr;
}

void WindowPlatform::placeInputRect() {
    // The input method's composition window stands at the caret, where the view shows it.
    const CellSize cell = frame_->cellSize();
    // Uses the caret's own cell, where the composition starts, whereas caretRect gives the place
    // after its end.
    const PixelRect cellRect = view_.toWindow(
        {caretColumn_ * cell.width, caretRow_ * cell.height, cell.width, cell.height});
    SDL_Rect inputRect = toSdl(cellRect);
    SDL_SetTextInputRect(&inputRect);
}

}  // namespace pekemaru::platform

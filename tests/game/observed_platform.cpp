/*
 * Keeps a UTF-8 record of what the program draws and numbers its tests for a waiting event, then
 * passes both calls on to the headless backend.
 */
#include "observed_platform.h"

#include "platform/codepage/cp932.h"

namespace pekemaru::testing {

void ObservedPlatform::drawRun(int row, int column, std::span<const platform::DisplayCell> cells,
                               platform::Rgb reverseGlyph) {
    std::string bytes;
    for (const platform::DisplayCell& cell : cells)
        bytes.push_back(static_cast<char>(cell.byte));
    drawn_.push_back(platform::cp932ToUtf8(bytes));
    runs_.push_back({row, column, drawn_.back(), cells.empty() ? platform::Rgb{} : cells[0].ink,
                     deadlines_.size()});
    inner_.drawRun(row, column, cells, reverseGlyph);
}

// A match must lie within one run: text split over two drawRun calls is not found.
bool ObservedPlatform::drew(std::string_view utf8) const {
    for (const std::string& text : drawn_) {
        if (text.find(utf8) != std::string::npos) return true;
    }
    return false;
}

bool ObservedPlatform::eventWaiting() {
    ++eventTests_;
    if (hook_) hook_(eventTests_);
    // Counting starts at 1, so the default closeAt_ of 0 never closes the window.
    if (eventTests_ == closeAt_) inner_.close();
    return inner_.eventWaiting();
}

}  // namespace pekemaru::testing

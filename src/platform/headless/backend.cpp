// The headless backend's display, sound and messages; its events and clock are in
// events.cpp.

#include "platform/headless/backend.h"

#include <algorithm>
#include <utility>

#include "platform/audio/wave_decoder.h"
#include "platform/audio/wave_sound.h"
#include "platform/codepage/cp932.h"
#include "platform/headless/png_writer.h"

namespace pekemaru::platform {
namespace {

// cells_ has the same grid as the framebuffer, so one row and column pair addresses both.
constexpr int columns = Framebuffer::columns;
constexpr int rows = Framebuffer::rows;

}  // namespace

HeadlessPlatform::HeadlessPlatform() : HeadlessPlatform(Options{}) {}

// The framebuffer is built from *glyphs_, so glyphs_ has to stay declared before it in the class:
// members are initialised in that order.
HeadlessPlatform::HeadlessPlatform(Options options)
    : options_(options),
      glyphs_(GlyphSource::open(options.fontPixelSize)),
      framebuffer_(std::make_unique<Framebuffer>(*glyphs_)),
      cells_(rows, std::vector<DisplayCell>(columns)) {}

HeadlessPlatform::~HeadlessPlatform() = default;

CellSize HeadlessPlatform::cellSize() const {
    return framebuffer_->cellSize();
}

void HeadlessPlatform::drawRun(int row, int column, std::span<const DisplayCell> cells,
                               Rgb reverseGlyph) {
    // Drawing is work, so it ends the run of idle batches that would otherwise count as waiting
    // for input.
    idleRun_.end();
    framebuffer_->drawRun(row, column, cells, reverseGlyph);
    if (row < 0 || row >= rows) return;
    // Cells outside the grid are skipped one by one: a run of 5 cells at column -2 stores its last
    // three in columns 0 to 2.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int c = column + static_cast<int>(i);
        if (c >= 0 && c < columns)
            cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = cells[i];
    }
}

void HeadlessPlatform::clear(Rgb color) {
    idleRun_.end();
    framebuffer_->clear(color);
    for (auto& row : cells_)
        std::fill(row.begin(), row.end(), DisplayCell{});
}

void HeadlessPlatform::scrollUp() {
    idleRun_.end();
    framebuffer_->scrollUp();
    // The rotation moves the old top row to the bottom, where it is then blanked, so the number of
    // rows stays the same.
    std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
    std::fill(cells_.back().begin(), cells_.back().end(), DisplayCell{});
}

bool HeadlessPlatform::paint(int x, int y, Rgb color) {
    idleRun_.end();
    return framebuffer_->paint(x, y, color);
}

void HeadlessPlatform::setCaret(bool visible, int column, int row) {
    idleRun_.end();
    caret_ = {visible, column, row};
}

void HeadlessPlatform::present() {
    idleRun_.end();
    ++presents_;
    // There is no window to copy to, so presenting only counts the call and forgets the damage.
    framebuffer_->clearDamage();
}

bool HeadlessPlatform::savePng(const std::string& path) const {
    return writePng(path, framebuffer_->displayPixels(), framebuffer_->width(),
                    framebuffer_->height(), framebuffer_->pitch());
}

const DisplayCell& HeadlessPlatform::cell(int column, int row) const {
    // at() throws std::out_of_range outside the grid, also for negative values, which become huge
    // when cast.
    return cells_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
}

std::string HeadlessPlatform::rowBytes(int row) const {
    std::string bytes;
    for (const DisplayCell& c : cells_.at(static_cast<std::size_t>(row))) {
        bytes += static_cast<char>(c.byte);
    }
    return bytes;
}

std::string HeadlessPlatform::rowText(int row) const {
    std::string bytes = rowBytes(row);
    // In a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
    // Cutting before the conversion is sound because 0x20 is not a trail byte in code page 932.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return cp932ToUtf8(bytes);
}

bool HeadlessPlatform::rowShows(int row, std::string_view utf8) const {
    // The row is already trimmed, so a search text that ends in the blanks after the last
    // character is not found.
    return rowText(row).find(utf8) != std::string::npos;
}

bool HeadlessPlatform::screenShows(std::string_view utf8) const {
    // Rows are searched one at a time, so text that continues on the next row is not matched as a
    // whole.
    for (int row = 0; row < rows; ++row) {
        if (rowShows(row, utf8)) return true;
    }
    return false;
}

// ---- sound: nothing is heard; the clock moves by what would have been ----

WaveLoad HeadlessPlatform::loadWave(const std::string& path) {
    WaveLoad load = loadWaveFile(path, nullptr);
    // The name is what playToEnd and startSound record, so a test can tell sounds apart by path.
    if (load.sound) load.sound->name = path;
    return load;
}

void HeadlessPlatform::playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    idleRun_.end();
    // A sound started earlier is cut off, so soundPlaying() is false afterwards.
    stopSound();
    sounds_.push_back({sound.name, fromMs, toMs, true});
    advanceClock(playedMilliseconds(sound, fromMs, toMs));
}

void HeadlessPlatform::startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) {
    idleRun_.end();
    sounds_.push_back({sound.name, fromMs, toMs, false});
    soundStarted_ = true;
    // The clock stays where it is; only the end is noted. Started at 500 with 200 ms to play, the
    // sound ends at 700. A later start replaces this end.
    soundEndsAt_ = now_ + playedMilliseconds(sound, fromMs, toMs);
}

void HeadlessPlatform::stopSound() {
    soundStarted_ = false;
}

bool HeadlessPlatform::soundPlaying() {
    if (!soundStarted_) return false;
    milliseconds();  // asked in a loop, this lets the time pass
    // The signed difference keeps working when the clock wraps: at 0xFFFFFFFE with an end of 5 it
    // is -7, so the sound still plays. At exactly the end it is 0 and the sound is over.
    if (static_cast<std::int32_t>(now_ - soundEndsAt_) >= 0) soundStarted_ = false;
    return soundStarted_;
}

void HeadlessPlatform::beep() {
    ++beeps_;
}

void HeadlessPlatform::progress(const Progress& where) {
    if (!options_.keepProgress) return;
    ProgressSeen seen{where, cp932ToUtf8(where.questionText), {}};
    for (const std::string_view choice : where.choices)
        seen.choices.push_back(cp932ToUtf8(choice));
    // The texts are emptied only after their conversion above; the kept step carries them just as
    // UTF-8, with the choices in their original order.
    seen.where.questionText = {};
    seen.where.choices = {};
    progress_.push_back(std::move(seen));
}

std::optional<RoundDraw> HeadlessPlatform::takeRoundDraw() {
    // The exchange empties roundDraw_, so a draw is handed out once and the next call gives
    // nullopt until giveRoundDraw() is called again.
    return std::exchange(roundDraw_, std::nullopt);
}

void HeadlessPlatform::showMessage(std::string_view title, std::string_view text) {
    // The texts are copied because the views may not outlive the call; nothing waits for an
    // answer.
    messages_.push_back({std::string(title), std::string(text)});
}

}  // namespace pekemaru::platform

/*
 * Turns code page 932 codes into coverage masks, drawn by a font or, without one, as plain boxes.
 * A lookup goes through a sparse table of pointers; an empty entry is decoded, rendered and
 * stored, so later lookups return the same mask. Codes that cannot be shown point at one of two
 * hollow boxes made in the constructor. The masks live in a deque because the table keeps their
 * addresses, and appending to a deque does not move its elements.
 */
#include "platform/drawing/glyph_source.h"

#include <algorithm>

#include "platform/codepage/cp932.h"
#include "platform/drawing/glyph_font.h"
#include "platform/fonts/font_lookup.h"

namespace pekemaru::platform {

namespace {

// An even size lets a box cell be exactly half as wide as it is high: 15 becomes 16, 16 stays, and
// 0 or less becomes 2.
int evenSize(int pixelSize) {
    return std::max(2, pixelSize + (pixelSize & 1));
}

// Records which columns of each row hold any coverage, so that drawing skips the rest.
void findSpans(GlyphMask& mask) {
    // Every row starts as the empty span 0, 0, which a row without coverage keeps. In a row 8 wide
    // with ink in columns 2 and 5, the scans stop at begin 2 and end 6.
    mask.rows.assign(static_cast<std::size_t>(mask.height), {});
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* row = &mask.coverage[static_cast<std::size_t>(y * mask.width)];
        int begin = 0;
        while (begin < mask.width && row[begin] == 0)
            ++begin;
        int end = mask.width;
        while (end > begin && row[end - 1] == 0)
            --end;
        if (begin < end) {
            mask.rows[static_cast<std::size_t>(y)] = {static_cast<std::uint16_t>(begin),
                                                      static_cast<std::uint16_t>(end)};
        }
    }
}

void setCoverage(GlyphMask& mask, int x, int y, std::uint8_t value) {
    mask.coverage[static_cast<std::size_t>(y * mask.width + x)] = value;
}

// An outline one pixel inside the cells.
void drawHollowBox(GlyphMask& mask) {
    // In an 8 x 16 cell the outline runs along columns 1 and 6 and rows 1 and 14.
    const int right = mask.width - 2;
    const int bottom = mask.height - 2;
    for (int x = 1; x <= right; ++x) {
        setCoverage(mask, x, 1, 255);
        setCoverage(mask, x, bottom, 255);
    }
    for (int y = 1; y <= bottom; ++y) {
        setCoverage(mask, 1, y, 255);
        setCoverage(mask, right, y, 255);
    }
}

void drawSolidBox(GlyphMask& mask) {
    // In an 8 x 16 cell this fills rows 3 to 12 and columns 1 to 6, so neighbouring boxes stay
    // apart.
    for (int y = 3; y < mask.height - 3; ++y) {
        for (int x = 1; x < mask.width - 1; ++x)
            setCoverage(mask, x, y, 255);
    }
}

bool isBlank(char32_t c) {
    return c == U' ' || c == U'\u3000';
}

}  // namespace

std::unique_ptr<GlyphSource> GlyphSource::open(int pixelSize) {
    // Candidates come best first, so the first one that passes the check in GlyphFont::open wins.
    for (const std::string& file : japaneseFontCandidates()) {
        if (auto source = openFile(file, pixelSize)) return source;
    }
    const int size = evenSize(pixelSize);
    return boxes({size / 2, size});
}

std::unique_ptr<GlyphSource> GlyphSource::openFile(const std::string& path, int pixelSize) {
    auto font = GlyphFont::open(path, evenSize(pixelSize));
    if (!font) return nullptr;
    const CellSize cell = font->cellSize();
    return std::unique_ptr<GlyphSource>(new GlyphSource(cell, std::move(font), path));
}

std::unique_ptr<GlyphSource> GlyphSource::boxes(CellSize cell) {
    return std::unique_ptr<GlyphSource>(new GlyphSource(cell, nullptr, {}));
}

GlyphSource::GlyphSource(CellSize cell, std::unique_ptr<GlyphFont> font, std::string fontFile)
    : cell_(cell), font_(std::move(font)), fontFile_(std::move(fontFile)) {
    for (int cells = 1; cells <= 2; ++cells) {
        GlyphMask& box = masks_.emplace_back(emptyMask(cells));
        drawHollowBox(box);
        findSpans(box);
        replacement_[cells - 1] = &box;
    }
}

// Defined here because deleting font_ needs the complete GlyphFont, which the header only
// declares.
GlyphSource::~GlyphSource() = default;

bool GlyphSource::hasFont() const {
    return font_ != nullptr;
}

const GlyphMask& GlyphSource::replacement(int cells) {
    return *replacement_[cells == 2 ? 1 : 0];
}

const GlyphMask& GlyphSource::singleByte(std::uint8_t byte) {
    const GlyphMask* mask = slot(byte);
    return mask != nullptr ? *mask : cached(byte, decodeByte(byte), 1);
}

const GlyphMask& GlyphSource::doubleByte(std::uint8_t lead, std::uint8_t trail) {
    // The pair 0x82, 0xA0 becomes 33440, which is entry 160 of row 130; single bytes use row 0.
    const std::size_t code = std::size_t{lead} * 256 + trail;
    const GlyphMask* mask = slot(code);
    return mask != nullptr ? *mask : cached(code, decodePair(lead, trail), 2);
}

const GlyphMask& GlyphSource::cached(std::size_t code, char32_t character, int cells) {
    // Without a font nothing can be asked, so every decoded character except the control codes
    // counts as shown.
    const bool shown =
        character != replacementCharacter &&
        (font_ == nullptr ? character >= U' ' && character != 0x7F : font_->provides(character));
    const GlyphMask*& mask = slot(code);
    // The replacement is stored too, so a missing character is not looked up in the font again.
    mask = shown ? &masks_.emplace_back(render(character, cells)) : replacement_[cells - 1];
    return *mask;
}

const GlyphMask*& GlyphSource::slot(std::size_t code) {
    std::unique_ptr<Row>& row = byCode_[code / rowLength];
    // make_unique zeroes the new row, and a null entry means not cached yet.
    if (!row) row = std::make_unique<Row>();
    return (*row)[code % rowLength];
}

GlyphMask GlyphSource::emptyMask(int cells) const {
    GlyphMask mask;
    mask.cells = cells;
    mask.width = cells * cell_.width;
    mask.height = cell_.height;
    mask.coverage.assign(static_cast<std::size_t>(mask.width * mask.height), 0);
    return mask;
}

GlyphMask GlyphSource::render(char32_t character, int cells) const {
    GlyphMask mask = emptyMask(cells);
    if (font_ == nullptr) {
        if (!isBlank(character)) drawSolidBox(mask);
    } else {
        font_->draw(character, mask.coverage.data(), mask.width, mask.height);
    }
    // Must come after the drawing, since it reads the finished coverage.
    findSpans(mask);
    return mask;
}

}  // namespace pekemaru::platform

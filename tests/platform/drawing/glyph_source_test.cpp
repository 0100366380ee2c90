#include "platform/drawing/glyph_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>

#include "platform/codepage/cp932.h"
#include "platform/drawing/glyph_font.h"
#include "platform/fonts/font_lookup.h"

namespace pekemaru::platform {
namespace {

// Coverage in columns [x0, x1) and rows [y0, y1) of the mask.
bool inkIn(const GlyphMask& m, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Entries lie row by row with no padding: in a mask 16 wide, column 3 of row 2 is
            // entry 35. Any coverage above zero counts, so one faint edge pixel is enough. Nothing
            // checks the bounds, so callers must keep the ranges inside the mask.
            if (m.coverage[static_cast<std::size_t>(y * m.width + x)] != 0) return true;
        }
    }
    return false;
}

// The sum of a mask's coverage.
long ink(const std::vector<std::uint8_t>& coverage) {
    return std::accumulate(coverage.begin(), coverage.end(), 0L);
}

const GlyphMask& glyphOf(GlyphSource& glyphs, std::u8string_view text) {
    // Pass one character only: two ASCII characters would also make two bytes and be looked up as
    // a pair.
    const std::string code = cp932(text);
    const auto first = static_cast<std::uint8_t>(code[0]);
    return code.size() == 2 ? glyphs.doubleByte(first, static_cast<std::uint8_t>(code[1]))
                            : glyphs.singleByte(first);
}

TEST(GlyphSource, TheJapaneseFontGivesCellsOfHalfTheSize) {
    struct Case {
        int pixelSize;
        CellSize cell;
    };
    // Size 15 shares the 8 by 16 cell of size 16, which keeps the width exactly half the height.
    for (const Case c :
         {Case{16, {8, 16}}, Case{15, {8, 16}}, Case{20, {10, 20}}, Case{24, {12, 24}}}) {
        SCOPED_TRACE(c.pixelSize);
        auto glyphs = GlyphSource::open(c.pixelSize);
        ASSERT_TRUE(glyphs->hasFont()) << "no Japanese font (fonts-ipafont-gothic) found";
        EXPECT_EQ(glyphs->cellSize().width, c.cell.width);
        EXPECT_EQ(glyphs->cellSize().height, c.cell.height);
    }
}

TEST(GlyphSource, DoubleByteGlyphsFillTwoCellsAndSingleBytesOne) {
    auto glyphs = GlyphSource::open(16);
    struct Case {
        std::u8string_view text;
        int cells;
    };
    const Case cases[] = {{u8"A", 1}, {u8"ﾀ", 1},  {u8"g", 1},  {u8"○", 2},
                          {u8"×", 2}, {u8"ぴ", 2}, {u8"漢", 2}, {u8"―", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const GlyphMask& m = glyphOf(*glyphs, c.text);
        EXPECT_EQ(m.cells, c.cells);
        EXPECT_EQ(m.width, c.cells * 8);
        EXPECT_EQ(m.height, 16);
        // A character missing from the font would come back as the shared box of the same size,
        // whose edges could satisfy the ink checks below; the address rules that out.
        EXPECT_NE(&m, &glyphs->replacement(c.cells));
        // Both halves of a wide glyph carry ink: it was not drawn one cell wide.
        EXPECT_TRUE(inkIn(m, 0, m.width / 2, 0, m.height));
        EXPECT_TRUE(inkIn(m, m.width / 2, m.width, 0, m.height));
    }
}

TEST(GlyphSource, LowGlyphsStayInsideTheCell) {
    // Descenders and the underscore lie below the font's rounded ascent at many sizes.
    for (int size : {14, 16, 20, 24}) {
        SCOPED_TRACE(size);
        auto glyphs = GlyphSource::open(size);
        ASSERT_TRUE(glyphs->hasFont());
        const int h = glyphs->cellSize().height;
        // The same font drawn into a mask twice the cell's height holds the whole glyph:
        // the cell must hold all of its ink (moved up to the cell's edge where it would
        // fall wholly below, never cut off). Not the full-width underscore, which at 20 px
        // lies partly below the cell with the raise that clips the fewest characters.
        auto font = GlyphFont::open(glyphs->fontFile(), size);
        ASSERT_NE(font, nullptr);
        struct Case {
            std::u8string_view text;
            bool whole;
        };
        for (const Case c :
             {Case{u8"_", true}, Case{u8"g", true}, Case{u8"j", true}, Case{u8"y", true},
              Case{u8"p", true}, Case{u8"ｇ", true}, Case{u8"＿", false}}) {
            SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
            const GlyphMask& m = glyphOf(*glyphs, c.text);
            EXPECT_TRUE(inkIn(m, 0, m.width, h - h / 4, h));
            if (!c.whole) continue;
            const std::string code = cp932(c.text);
            const auto lead = static_cast<std::uint8_t>(code[0]);
            const char32_t character = code.size() == 2
                                           ? decodePair(lead, static_cast<std::uint8_t>(code[1]))
                                           : decodeByte(lead);
            std::vector<std::uint8_t> whole(static_cast<std::size_t>(m.width * 2 * h));
            font->draw(character, whole.data(), m.width, 2 * h);
            EXPECT_EQ(ink(m.coverage), ink(whole)) << "cut off by the cell";
        }
        // ...and tall glyphs keep their top.
        EXPECT_TRUE(inkIn(glyphOf(*glyphs, u8"|"), 0, 8, 0, h / 4));
    }
}

TEST(GlyphSource, WhatDoesNotDecodeOrIsMissingShowsTheReplacementBox) {
    auto glyphs = GlyphSource::open(16);
    EXPECT_EQ(&glyphs->singleByte(0x80), &glyphs->replacement(1));
    EXPECT_EQ(&glyphs->singleByte(0xFF), &glyphs->replacement(1));
    EXPECT_EQ(&glyphs->singleByte(0x82), &glyphs->replacement(1));        // a lead byte alone
    EXPECT_EQ(&glyphs->doubleByte(0x85, 0x9F), &glyphs->replacement(2));  // unassigned
    EXPECT_EQ(&glyphs->doubleByte(0xF0, 0x40), &glyphs->replacement(2));  // no glyph
    const GlyphMask& box = glyphs->replacement(2);
    // The box is 16 by 16 here, with its outline one pixel inside the mask: columns 1 and 14 carry
    // ink, the 10 by 10 middle none.
    EXPECT_TRUE(inkIn(box, 1, 2, 1, 15));    // left edge
    EXPECT_TRUE(inkIn(box, 14, 15, 1, 15));  // right edge, in the second cell
    EXPECT_FALSE(inkIn(box, 3, 13, 3, 13));  // hollow
}

TEST(GlyphSource, BlanksHaveNoInk) {
    auto glyphs = GlyphSource::open(16);
    EXPECT_FALSE(inkIn(glyphs->singleByte(' '), 0, 8, 0, 16));
    // 0x81 0x40 is the full-width space; it decodes, so it must be blank and not a box.
    EXPECT_FALSE(inkIn(glyphs->doubleByte(0x81, 0x40), 0, 16, 0, 16));
}

TEST(GlyphSource, BoxesStandInWithoutAFont) {
    auto glyphs = GlyphSource::boxes({8, 16});
    EXPECT_FALSE(glyphs->hasFont());
    EXPECT_TRUE(inkIn(glyphs->singleByte('A'), 0, 8, 0, 16));
    EXPECT_FALSE(inkIn(glyphs->singleByte(' '), 0, 8, 0, 16));
    EXPECT_EQ(glyphOf(*glyphs, u8"あ").cells, 2);
}

TEST(GlyphSource, AFileThatIsNoFontIsRefused) {
    // Named after this process: the suites of other builds may run this test at once.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pekemaru-not-a-font-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "a folder.ttf");
    std::ofstream(folder / "text.ttf") << "not a font";
    // Opening the stream creates the file, and nothing is written, so its length is zero.
    std::ofstream(folder / "empty.ttf").flush();
    // The font's first kilobytes, its tables cut off.
    const std::string font = japaneseFontCandidates().at(0);
    std::string head(1024, '\0');
    std::ifstream(font, std::ios::binary)
        .read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(folder / "cut.ttf", std::ios::binary) << head;
    for (const char* name : {"text.ttf", "empty.ttf", "a folder.ttf", "cut.ttf", "missing.ttf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GlyphSource::openFile((folder / name).string(), 16), nullptr);
    }
    // The whole font opens, so cut.ttf was refused for its missing tables and not for the font
    // itself.
    EXPECT_NE(GlyphSource::openFile(font, 16), nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pekemaru::platform

// Composing the display: a full screen of text, a scroll and a flood fill.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/drawing/framebuffer.h"

namespace pekemaru::platform {
namespace {

// Rows of 40 different double-byte characters each (kana and kanji), 80 cells wide.
std::vector<std::vector<DisplayCell>> doubleByteScreen() {
    const std::string text = cp932(
        u8"ぺけまる問題正解不正解○×あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ");
    std::vector<std::vector<DisplayCell>> rows(24);
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 80; ++column) {
            const auto offset = static_cast<std::size_t>((column + row * 2) % 80);
            rows[static_cast<std::size_t>(row)].push_back(
                {static_cast<std::uint8_t>(text[offset]), {255, 255, 255}, false});
        }
    }
    return rows;
}

void BM_ComposeFullScreenOfDoubleByteCharacters(benchmark::State& state) {
    auto glyphs = GlyphSource::open(16);
    Framebuffer fb(*glyphs);
    fb.clear({0, 128, 0});
    const auto screen = doubleByteScreen();
    for (auto _ : state) {
        for (int row = 0; row < 24; ++row) {
            fb.drawRun(row, 0, screen[static_cast<std::size_t>(row)], {0, 128, 0});
        }
        fb.clearDamage();
        benchmark::DoNotOptimize(fb.displayPixels());
    }
}
BENCHMARK(BM_ComposeFullScreenOfDoubleByteCharacters)->Unit(benchmark::kMicrosecond);

void BM_ScrollUp(benchmark::State& state) {
    auto glyphs = GlyphSource::open(16);
    Framebuffer fb(*glyphs);
    for (auto _ : state) {
        fb.scrollUp();
        fb.clearDamage();
        benchmark::DoNotOptimize(fb.displayPixels());
    }
}
BENCHMARK(BM_ScrollUp)->Unit(benchmark::kMicrosecond);

// The set list: a name drawn on the bottom row, then a scroll by a row, as the console
// prints a line at the foot of the screen; the window reads the image once a frame, here
// once every 64 names or once every 1024 (a frame holds thousands at the rate of 0.5 s for
// 100,000 names).
void BM_ListOneName(benchmark::State& state) {
    auto glyphs = GlyphSource::open(16);
    Framebuffer fb(*glyphs);
    fb.clear({0, 0, 0});
    std::vector<DisplayCell> name;
    for (const char c : std::string("SET12345.Q"))
        name.push_back({static_cast<std::uint8_t>(c), {255, 255, 255}, false});
    int count = 0;
    for (auto _ : state) {
        fb.drawRun(Framebuffer::rows - 1, 0, name, {0, 0, 0});
        fb.scrollUp();
        if (++count % state.range(0) == 0) {
            benchmark::DoNotOptimize(fb.displayPixels());
            fb.clearDamage();
        }
    }
}
BENCHMARK(BM_ListOneName)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_PaintWholeScreen(benchmark::State& state) {
    auto glyphs = GlyphSource::open(16);
    Framebuffer fb(*glyphs);
    bool green = false;
    for (auto _ : state) {
        green = !green;
        fb.paint(0, 0, green ? Rgb{0, 128, 0} : Rgb{0, 0, 0});
        fb.clearDamage();
    }
}
BENCHMARK(BM_PaintWholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pekemaru::platform

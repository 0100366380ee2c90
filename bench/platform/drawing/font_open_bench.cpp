// Opening the Japanese font at start: until the cell size is known (what the window needs
// to size itself), and until the first glyph is drawn (which waits for the baseline's
// measurement).

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/drawing/glyph_source.h"

namespace pekemaru::platform {
namespace {

void BM_FontOpenUntilTheCellSize(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<GlyphSource> glyphs = GlyphSource::open(16);
        benchmark::DoNotOptimize(glyphs->cellSize());
        state.PauseTiming();
        glyphs.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FontOpenUntilTheCellSize)->Unit(benchmark::kMillisecond);

void BM_FontOpenUntilTheFirstGlyph(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<GlyphSource> glyphs = GlyphSource::open(16);
        benchmark::DoNotOptimize(glyphs->singleByte('A').coverage.data());
        state.PauseTiming();
        glyphs.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FontOpenUntilTheFirstGlyph)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pekemaru::platform

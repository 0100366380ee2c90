#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "platform/headless/backend.h"

namespace pekemaru {
namespace {

// 40 different double-byte characters: one row of 80 cells.
std::string rowOfDoubleByteCharacters(int row) {
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        bytes.push_back('\x88');  // kanji lead byte
        bytes.push_back(static_cast<char>(0x9F + (row * 40 + i) % 90));
    }
    return bytes;
}

// One full screen of 80 x 24 cells of double-byte characters, row by row, as printing
// composes and presents it. Filling the last row moves the cursor below it, so the
// screen scrolls once at the end, as it would in the program.
void FullScreenOfDoubleByteCharacters(benchmark::State& state) {
    platform::HeadlessPlatform platform;
    Console console(platform);
    console.open();
    console.setColor(7, 8, std::nullopt);
    console.clear();
    std::string screen;
    for (int row = 0; row < gridRows; ++row)
        screen += rowOfDoubleByteCharacters(row);
    console.writeText(screen);  // every glyph rendered once before timing

    for (auto _ : state) {
        console.locate(0, 0, std::nullopt);
        console.writeText(screen);
    }
    state.SetItemsProcessed(state.iterations() * gridColumns * gridRows);
}
BENCHMARK(FullScreenOfDoubleByteCharacters)->Unit(benchmark::kMicrosecond);

// The same screen written one row at a time with a locate before each row, without
// the final scroll: 23 full rows and 39 characters on the last one.
void FullScreenRowByRow(benchmark::State& state) {
    platform::HeadlessPlatform platform;
    Console console(platform);
    console.open();
    console.setColor(7, 8, std::nullopt);
    console.clear();
    std::string rows[gridRows];
    for (int row = 0; row < gridRows; ++row)
        rows[row] = rowOfDoubleByteCharacters(row);
    rows[gridRows - 1].resize(78);
    for (int row = 0; row < gridRows; ++row) {
        console.locate(0, row, std::nullopt);
        console.writeText(rows[row]);
    }

    for (auto _ : state) {
        for (int row = 0; row < gridRows; ++row) {
            console.locate(0, row, std::nullopt);
            console.writeText(rows[row]);
        }
    }
    state.SetItemsProcessed(state.iterations() * (gridColumns * gridRows - 2));
}
BENCHMARK(FullScreenRowByRow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pekemaru

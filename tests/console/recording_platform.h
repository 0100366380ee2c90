/*
 * Takes the display's place in console tests: drawing calls are appended to public lists or
 * counted, so that a test can compare them with what it expects. Each list keeps the order of its
 * own calls, but nothing records the order between lists. Events, time and sound get fixed idle
 * answers, so a test does not wait for them. Calling forget() after the setup leaves only the
 * later calls to check.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace pekemaru::testing {

// A Platform that draws nothing and records what the console asks of the display.
class RecordingPlatform : public platform::Platform {
  public:
    // Owns copies of the cells, because the span given to drawRun() need not outlive the call.
    // bytes holds their byte values alone, for comparison with a string.
    struct Run {
        int row = 0;
        int column = 0;
        std::string bytes;
        std::vector<platform::DisplayCell> cells;
        platform::Rgb reverseGlyph;
    };
    struct Caret {
        bool visible = false;
        int column = 0;
        int row = 0;
    };
    struct Fill {
        int x = 0;
        int y = 0;
        platform::Rgb color;
    };

    std::vector<Run> runs;
    std::vector<platform::Rgb> clears;
    std::vector<Fill> fills;
    std::vector<Caret> carets;
    int scrolls = 0;
    int presents = 0;
    int windowCloses = 0;
    // When false, paint() reports failure and adds nothing to fills.
    bool paintSucceeds = true;

    // Keeps windowCloses and paintSucceeds as they are; the other records start again from empty
    // or zero.
    void forget() {
        runs.clear();
        clears.clear();
        fills.clear();
        carets.clear();
        scrolls = 0;
        presents = 0;
    }

    platform::CellSize cellSize() const override { return {8, 16}; }
    void drawRun(int row, int column, std::span<const platform::DisplayCell> cells,
                 platform::Rgb reverseGlyph) override {
        Run run{row, column, {}, {cells.begin(), cells.end()}, reverseGlyph};
        for (const platform::DisplayCell& cell : cells)
            run.bytes.push_back(static_cast<char>(cell.byte));
        runs.push_back(std::move(run));
    }
    void clear(platform::Rgb color) override { clears.push_back(color); }
    void scrollUp() override { ++scrolls; }
    bool paint(int x, int y, platform::Rgb color) override {
        if (!paintSucceeds) return false;
        fills.push_back({x, y, color});
        return true;
    }
    void setCaret(bool visible, int column, int row) override {
        carets.push_back({visible, column, row});
    }
    void present() override { ++presents; }

    bool eventWaiting() override { return false; }
    bool takeEvent(platform::Event&) override { return false; }
    bool waitEvent(std::uint32_t) override { return false; }
    std::uint32_t milliseconds() override { return 0; }
    platform::TimeOfDay localTime() override { return {}; }
    // Loading fails with NoAudioOutput whatever the name, so no test needs a wave file.
    platform::WaveLoad loadWave(const std::string&) override {
        return {std::nullopt, platform::WaveProblem::NoAudioOutput};
    }
    void playToEnd(const platform::Sound&, std::uint32_t, std::uint32_t) override {}
    void startSound(const platform::Sound&, std::uint32_t, std::uint32_t) override {}
    void stopSound() override {}
    bool soundPlaying() override { return false; }
    void beep() override {}
    void showMessage(std::string_view, std::string_view) override {}
    void closeWindow() override { ++windowCloses; }
};

}  // namespace pekemaru::testing

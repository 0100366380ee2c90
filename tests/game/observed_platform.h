#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/backend.h"

namespace pekemaru::testing {

// The headless backend seen from the program's side: every call goes to it unchanged,
// while the texts drawn are kept in the order they were drawn (a screen that is cleared
// before the script could look at it still shows up here), and a test can have the window
// closed at the n-th test for a waiting event, that is at one chosen statement start.
class ObservedPlatform final : public platform::Platform {
  public:
    explicit ObservedPlatform(platform::HeadlessPlatform& inner) : inner_(inner) {}

    platform::HeadlessPlatform& headless() { return inner_; }

    struct Run {
        int row = 0;
        int column = 0;
        std::string text;             // UTF-8
        platform::Rgb ink;            // of the run's first cell
        std::size_t waitsBefore = 0;  // timed waits for an event before the run
    };
    // The runs drawn so far, in order, and their texts.
    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<std::string>& drawnTexts() const { return drawn_; }
    bool drew(std::string_view utf8) const;
    // The deadlines of the program's timed waits for an event, in order.
    const std::vector<std::uint32_t>& waitDeadlines() const { return deadlines_; }

    // How many times the program has asked whether an event waits; run control asks once
    // at every statement start.
    std::uint64_t eventTests() const { return eventTests_; }
    // Closes the window at the eventTests()-th test that equals `n`.
    void closeAtEventTest(std::uint64_t n) { closeAt_ = n; }
    // Called at every event test with its number.
    void onEventTest(std::function<void(std::uint64_t)> hook) { hook_ = std::move(hook); }

    platform::CellSize cellSize() const override { return inner_.cellSize(); }
    void drawRun(int row, int column, std::span<const platform::DisplayCell> cells,
                 platform::Rgb reverseGlyph) override;
    void clear(platform::Rgb color) override { inner_.clear(color); }
    void scrollUp() override { inner_.scrollUp(); }
    bool paint(int x, int y, platform::Rgb color) override { return inner_.paint(x, y, color); }
    void setCaret(bool visible, int column, int row) override {
        inner_.setCaret(visible, column, row);
    }
    void present() override { inner_.present(); }
    bool eventWaiting() override;
    bool takeEvent(platform::Event& event) override { return inner_.takeEvent(event); }
    bool waitEvent(std::uint32_t deadline) override {
        deadlines_.push_back(deadline);
        return inner_.waitEvent(deadline);
    }
    void idle(bool waitingForKey) override { inner_.idle(waitingForKey); }
    std::uint32_t milliseconds() override { return inner_.milliseconds(); }
    platform::TimeOfDay localTime() override { return inner_.localTime(); }
    platform::WaveLoad loadWave(const std::string& path) override { return inner_.loadWave(path); }
    void playToEnd(const platform::Sound& sound, std::uint32_t fromMs,
                   std::uint32_t toMs) override {
        inner_.playToEnd(sound, fromMs, toMs);
    }
    void startSound(const platform::Sound& sound, std::uint32_t fromMs,
                    std::uint32_t toMs) override {
        inner_.startSound(sound, fromMs, toMs);
    }
    void stopSound() override { inner_.stopSound(); }
    bool soundPlaying() override { return inner_.soundPlaying(); }
    void beep() override { inner_.beep(); }
    void showMessage(std::string_view title, std::string_view text) override {
        inner_.showMessage(title, text);
    }
    void closeWindow() override { inner_.closeWindow(); }

  private:
    platform::HeadlessPlatform& inner_;
    std::vector<Run> runs_;
    std::vector<std::string> drawn_;
    std::vector<std::uint32_t> deadlines_;
    std::uint64_t eventTests_ = 0;
    std::uint64_t closeAt_ = 0;
    std::function<void(std::uint64_t)> hook_;
};

}  // namespace pekemaru::testing

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/platform.h"

namespace pekemaru::testing {

// A small Platform for the keyboard and run-control tests: the cells drawn are kept as
// bytes, the clock is virtual (waits jump to the next event or the deadline), and events
// are queued by the test, at once or at a time of the virtual clock.
//
// When the program waits without end for an event and nothing is left to come, `whenIdle`
// is called (it may look at the screen and push events); without it, or when it pushes
// nothing, the window is closed, so that a test never hangs.
class ScriptedPlatform : public platform::Platform {
  public:
    using Event = platform::Event;
    using EventKind = platform::EventKind;

    ScriptedPlatform() { blank(); }

    // ---- events from the test ----
    void push(Event event) { queue.push_back(std::move(event)); }
    void pushAt(std::uint32_t time, Event event) {
        scheduled.push_back({time, std::move(event)});
        std::stable_sort(scheduled.begin(), scheduled.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    static Event characters(std::string bytes) {
        Event event;
        event.kind = EventKind::Characters;
        event.bytes = std::move(bytes);
        return event;
    }
    static Event typed(std::u8string_view utf8) { return characters(platform::cp932(utf8)); }
    static Event key(platform::Key key, bool shift = false) {
        Event event;
        event.kind = EventKind::KeyDown;
        event.key = key;
        event.shift = shift;
        return event;
    }
    static Event of(EventKind kind) {
        Event event;
        event.kind = kind;
        return event;
    }

    std::function<void(ScriptedPlatform&)> whenIdle;

    // ---- what the program did ----
    std::array<std::string, 24> rows;  // bytes of the cells as drawn
    bool caretVisible = false;
    bool lineInput = false;  // between the console's setLineInput(true) and (false)
    int caretColumn = 0;
    int caretRow = 0;
    int beeps = 0;
    int scrolls = 0;
    int waits = 0;  // calls of waitEvent
    int idles = 0;
    int keyWaits = 0;  // idle batches that only found the keyboard empty
    int windowCloses = 0;
    std::vector<std::pair<std::string, std::string>> messages;  // title, text
    std::uint32_t now = 0;
    platform::TimeOfDay timeOfDay;

    // A row as UTF-8 without trailing blanks.
    std::string rowText(int row) const {
        const std::string& bytes = rows[static_cast<std::size_t>(row)];
        return platform::cp932ToUtf8(bytes.substr(0, bytes.find_last_not_of(' ') + 1));
    }

    // ---- Platform ----
    platform::CellSize cellSize() const override { return {8, 16}; }
    void drawRun(int row, int column, std::span<const platform::DisplayCell> cells,
                 platform::Rgb) override {
        std::string& line = rows[static_cast<std::size_t>(row)];
        for (std::size_t i = 0; i < cells.size(); ++i)
            line[static_cast<std::size_t>(column) + i] = static_cast<char>(cells[i].byte);
    }
    void clear(platform::Rgb) override { blank(); }
    void scrollUp() override {
        ++scrolls;
        std::rotate(rows.begin(), rows.begin() + 1, rows.end());
        rows.back().assign(80, ' ');
    }
    bool paint(int, int, platform::Rgb) override { return true; }
    void setCaret(bool visible, int column, int row) override {
        caretVisible = visible;
        caretColumn = column;
        caretRow = row;
    }
    void setLineInput(bool active) override { lineInput = active; }
    void present() override {}

    bool eventWaiting() override {
        queueDue();
        return !queue.empty();
    }
    bool takeEvent(Event& event) override {
        queueDue();
        if (queue.empty()) return false;
        event = std::move(queue.front());
        queue.pop_front();
        return true;
    }
    bool waitEvent(std::uint32_t deadline) override {
        ++waits;
        if (eventWaiting()) return true;
        if (!scheduled.empty() && scheduled.front().first - now <= deadline - now) {
            now = scheduled.front().first;
            return eventWaiting();
        }
        // A wait that would last an hour waits for the test's next move.
        if (deadline - now >= 3600u * 1000u) {
            if (whenIdle) whenIdle(*this);
            if (!eventWaiting() && scheduled.empty()) push(of(EventKind::Close));
            if (eventWaiting()) return true;
            if (!scheduled.empty()) return waitEvent(deadline);
        }
        now = deadline;
        return false;
    }
    void idle(bool waitingForKey) override {
        ++idles;
        if (waitingForKey) ++keyWaits;
    }
    std::uint32_t milliseconds() override { return now; }
    platform::TimeOfDay localTime() override { return timeOfDay; }
    platform::WaveLoad loadWave(const std::string&) override {
        return {std::nullopt, platform::WaveProblem::NoAudioOutput};
    }
    void playToEnd(const platform::Sound&, std::uint32_t, std::uint32_t) override {}
    void startSound(const platform::Sound&, std::uint32_t, std::uint32_t) override {}
    void stopSound() override {}
    bool soundPlaying() override { return false; }
    void beep() override { ++beeps; }
    void showMessage(std::string_view title, std::string_view text) override {
        messages.emplace_back(title, text);
    }
    void closeWindow() override {
        ++windowCloses;
        push(of(EventKind::Close));
    }

  private:
    void blank() {
        for (std::string& row : rows)
            row.assign(80, ' ');
    }
    void queueDue() {
        while (!scheduled.empty() &&
               static_cast<std::int32_t>(now - scheduled.front().first) >= 0) {
            queue.push_back(std::move(scheduled.front().second));
            scheduled.erase(scheduled.begin());
        }
    }

    std::deque<Event> queue;
    std::vector<std::pair<std::uint32_t, Event>> scheduled;
};

}  // namespace pekemaru::testing

#pragma once

#include <cstdint>
#include <functional>

#include "support/window_program.h"

namespace pekemaru::testing {

constexpr std::uint32_t darkGreen = 0x008000;
constexpr std::uint32_t cyan = 0x00FFFF;

// Which of the game's screens a capture of its window shows, told cell by cell.
class Screen {
  public:
    Screen(const Capture& capture, Cell cell) : capture_(capture), cell_(cell) {}

    // Some pixel of the cells is not the background.
    bool drawn(int column, int row, int cells = 1) const {
        return any(column, row, cells, [](std::uint32_t p) { return p != darkGreen; });
    }
    bool shows(std::uint32_t color, int column, int row, int cells) const {
        return any(column, row, cells, [color](std::uint32_t p) { return p == color; });
    }

    bool title() const { return drawn(32, 14, 11) && drawn(24, 11, 27) && !drawn(0, 5, 80); }
    bool opening() const { return drawn(32, 11, 15) && drawn(34, 12, 10); }
    // A question whose panel is complete and whose answer has not been judged yet.
    bool questionWaiting() const {
        return drawn(15, 5, 4) && drawn(3, 20, 4) && !shows(cyan, 12, 12, 6) && !drawn(0, 0, 80);
    }
    bool wrongFeedback() const { return shows(cyan, 12, 12, 6); }
    bool bonus() const { return drawn(0, 0, 34) && !drawn(0, 5, 80) && !drawn(0, 2, 80); }
    bool results() const { return drawn(24, 8, 10) && drawn(24, 14, 8) && !drawn(0, 0, 80); }
    bool namePrompt() const { return drawn(0, 0, 20) && drawn(0, 2, 12) && !drawn(0, 3, 80); }
    bool ranking() const { return drawn(0, 0, 10) && drawn(0, 10, 10); }
    // The set-name prompt below the heading, a list of two sets and an empty message.
    bool setNamePrompt() const {
        return drawn(0, 0, 10) && drawn(0, 1, 4) && drawn(0, 2, 4) && !drawn(0, 3, 80) &&
               drawn(0, 4, 30) && !drawn(0, 5, 80);
    }
    bool credits() const { return drawn(24, 7, 20) && drawn(24, 19, 20); }

  private:
    bool any(int column, int row, int cells, const std::function<bool(std::uint32_t)>& test) const {
        return anyPixel(capture_, cell_, column, row, cells, test);
    }
    const Capture& capture_;
    Cell cell_;
};

}  // namespace pekemaru::testing

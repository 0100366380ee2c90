#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pekemaru::classroom {

// Where a game is, as it tells the server in a Progress message. The numbers are those of
// the protocol (docs/web-protocol.md).
enum class GameScreen : std::uint8_t {
    None = 0,
    Opening = 1,
    Title = 2,
    Question = 3,
    Feedback = 4,
    Bonus = 5,
    Results = 6,
    NamePrompt = 7,
    Ranking = 8,
    SetEntry = 9,
    Credits = 10,
};

struct Progress {
    GameScreen screen = GameScreen::None;
    int question = 0;    // 0..15
    int given = 0;       // the answer key 1..5, 0 none
    int outcome = 0;     // 0 none, 1 right, 2 wrong
    int right = 0;       // the right choice 1..5, 0 none
    int correct = 0;     // answers right so far
    int accuracy = 0;    // percent
    int multiplier = 0;  // 0 before the bonus game
    std::int32_t score = 0;
    std::int32_t streakBonus = 0;
    std::int32_t finalScore = 0;
    // Only with a question shown: its text and choices 1..5 (UTF-8).
    std::array<std::string, 6> texts;
};

// A Progress message (its type byte included); nullopt when it is too short or its screen
// is unknown. Texts cut short are taken as far as they go.
std::optional<Progress> readProgress(std::string_view message);

}  // namespace pekemaru::classroom

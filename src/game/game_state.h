#pragma once

#include <array>
#include <optional>
#include <string>

#include "runtime/bounded_array.h"
#include "sound/media_device.h"

namespace pekemaru {

// Numbers of the game are Single variables holding whole numbers; `float` is that storage.

inline constexpr int QuestionsPerGame = 15;
inline constexpr int ChoicesPerQuestion = 5;
inline constexpr int RankingRows = 10;
// The row that receives a score that does not place; never written to the file.
inline constexpr int ScratchRankRow = 11;

// The question set in use: its name, the eight file names made from it, and the tables
// the loader fills. Row 0 of every table is never used; a load overwrites rows 1 to
// loadedCount and leaves the rows behind them as an earlier load left them.
struct QuestionSet {
    static constexpr int questionRows = 100;
    static constexpr int choiceRows = 300;

    explicit QuestionSet(const ErrorTrap& trap)
        : questionText(trap),
          choiceText{BoundedArray<std::string>(trap), BoundedArray<std::string>(trap),
                     BoundedArray<std::string>(trap), BoundedArray<std::string>(trap),
                     BoundedArray<std::string>(trap)},
          answerText(trap) {}

    std::string setName;
    std::string questionFile;
    std::array<std::string, ChoicesPerQuestion> choiceFiles;
    std::string answerFile;
    std::string countFile;

    BoundedArray<std::string> questionText;
    std::array<BoundedArray<std::string>, ChoicesPerQuestion> choiceText;
    BoundedArray<std::string> answerText;  // "1" to "5": the right choice of each row

    float questionCount = 0;  // questions are drawn from rows 1 to questionCount
    float loadedCount = 0;    // rows filled by the last load
};

// The counters of one game; the credits set score, streakBonus, finalScore and
// correctCount back to 0.
struct ScoreBoard {
    float questionNumber = 0;
    float score = 0;
    float correctCount = 0;
    float streakBonus = 0;  // 10 times the current run of right answers
    float accuracyPercent = 0;
    float bonusMultiplier = 0;
    float finalScore = 0;
};

// The ranking's working copy: rows 1 to 10 as RANK.DAT holds them, best first, and the
// scratch row 11. Every operation reads the file first: the file is the state.
struct RankingTable {
    static constexpr int storeRows = 300;

    explicit RankingTable(const ErrorTrap& trap) : names(trap), scores(trap), scoreTexts(trap) {}

    BoundedArray<std::string> names;
    BoundedArray<float> scores;
    // The score lines as read. Never created explicitly: its first use makes rows 0 to 10.
    BoundedArray<std::string> scoreTexts;
};

// The quiz game's one state for the whole run. Every number starts at 0, every text empty.
struct GameState {
    // The tables ask the trap whether a handler runs when they are made.
    explicit GameState(const ErrorTrap& trap) : questions(trap), ranking(trap) {}

    QuestionSet questions;
    ScoreBoard board;
    RankingTable ranking;

    std::string titleKey;      // last key polled on the title screen
    std::string answerKey;     // last key polled as an answer
    std::string entryMessage;  // shown above the set-name prompt; set by a failed load
    std::string playerName;    // last name typed at the ranking prompt
    float randomArgument = 0;  // the draw's argument, from the clock at each game's start
    float questionIndex = 0;   // row of the question being asked
    MediaSlot mediaDevice;     // the device for every sound effect, made at start-up
};

}  // namespace pekemaru

#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "observed_platform.h"
#include "platform/headless/backend.h"
#include "runtime/run_notes.h"

namespace pekemaru::testing {

using platform::HeadlessPlatform;

// Code page 932 bytes of a UTF-8 text.
std::string sjis(std::string_view utf8);

// A fresh temporary directory that is the working directory while the object lives; the
// old working directory comes back and the directory is removed afterwards.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  private:
    std::string previous_;
    std::string path_;
};

void writeFile(const std::string& name, std::string_view bytes);
std::string readFile(const std::string& name);
bool fileExists(const std::string& name);
// The names of the entries of the working directory, sorted.
std::vector<std::string> directoryNames();
// Those of them that are temporary files of a rewrite (ending in ".NEW").
std::vector<std::string> temporaryFiles();

// One question of a fixture set, in UTF-8; `answer` is the line of the answer file.
struct QuestionRow {
    std::string question;
    std::array<std::string, 5> choices;
    std::string answer;
};
// `count` rows whose questions read "<tag>の問題<i>" and whose right choice cycles 1 to 5.
std::vector<QuestionRow> numberedRows(std::string_view tag, int count);
// The eight files of a set in code page 932 with CR LF line ends; `countLine` is the
// count file's line.
void writeQuestionSet(std::string_view name, const std::vector<QuestionRow>& rows,
                      std::string_view countLine);
void writeQuestionSet(std::string_view name, const std::vector<QuestionRow>& rows);
// FILENAME.DAT as the game writes it: the name, CR LF, 0x1A.
void writeSetName(std::string_view name);
std::string setNameBytes(std::string_view name);

struct RankRow {
    std::string name;  // UTF-8
    int score = 0;
};
// RANK.DAT as the game writes it: name and score lines of every row, then 0x1A.
std::string rankingBytes(const std::vector<RankRow>& rows);
std::vector<RankRow> defaultRanking();

// The screen as text, one line per row, for failure messages.
std::string screenDump(const HeadlessPlatform& screen);
// The row's text from `column` on (UTF-8, trailing blanks cut).
std::string rowFrom(const HeadlessPlatform& screen, int row, int column);

// A scripted player: steps that wait for what the screen shows and then act. The
// headless backend calls the player whenever the program waits with nothing to take; the
// current step acts once its condition holds. When the last step has acted the player is
// finished, and the backend closes the window, which ends the program.
class Player {
  public:
    using Condition = std::function<bool(HeadlessPlatform&)>;
    using Action = std::function<void(HeadlessPlatform&)>;

    Player& when(std::string label, Condition condition, Action action);
    // A key for a screen that empties the keyboard before it waits for a key: when the
    // screen still shows several calls later, the key came before the emptying and the
    // action is repeated.
    Player& whenRepeating(std::string label, Condition condition, Action action);
    void attach(HeadlessPlatform& platform);
    bool finished() const { return next_ == steps_.size(); }
    // The label of the step being waited for, for failure messages.
    std::string waitingFor() const;

  private:
    struct Step {
        std::string label;
        Condition condition;
        Action action;
        bool repeating = false;
    };
    bool play(HeadlessPlatform& platform);

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int unchangedCalls_ = 0;
};

// Screens, as the player recognises them.
bool openingShown(const HeadlessPlatform& screen);
bool titleShown(const HeadlessPlatform& screen);
bool setNameEntryShown(const HeadlessPlatform& screen);
// Question n waits for its answer: its screen is complete and no feedback is shown.
bool questionWaiting(const HeadlessPlatform& screen, int n);
bool feedbackShown(const HeadlessPlatform& screen);
bool bonusShowing(const HeadlessPlatform& screen, int multiplier);
bool resultsShown(const HeadlessPlatform& screen);
bool namePromptShown(const HeadlessPlatform& screen);
bool rankingShown(const HeadlessPlatform& screen);
bool creditsShown(const HeadlessPlatform& screen);

// What one game of the player should do.
struct GamePlan {
    // Whether question n (1 to 15) is answered right.
    std::function<bool(int)> answerRight = [](int) { return true; };
    int multiplier = 1;                        // the space bar is pressed when this number shows
    bool placed = true;                        // whether the name prompt comes
    std::string name = "TESTER";               // typed at the name prompt, then Enter
    std::function<void()> beforeName = [] {};  // runs when the name prompt shows
    std::function<void()> beforeLastAnswer = [] {};  // runs when question 15 waits
    // Adds the steps of screens that come between the name and the ranking.
    std::function<void(Player&)> afterName = [](Player&) {};
};

// What the player saw during one game.
struct GameRecord {
    std::vector<std::string> questions;              // row 7 from column 20
    std::vector<std::array<std::string, 4>> panels;  // rows 17 to 20 from column 3
    std::array<std::string, 4> results;              // rows 8, 10, 12, 14 as bytes
    std::string placeLine;                           // row 0 at the name prompt
    std::vector<std::string> ranking;                // rows 0 to 11
};

// The steps of one game from the title screen to the ranking screen's key. `answers`
// gives the right answer of every question text the game may show.
void addGame(Player& player, const GamePlan& plan,
             const std::map<std::string, std::string>& answers, GameRecord& record);
std::map<std::string, std::string> answersOf(const std::vector<QuestionRow>& rows);

// Runs the whole program on `platform` in the working directory; gives its exit status.
// The notes for standard error go to `notes` when given.
int runGame(platform::Platform& platform, RunNotes* notes = nullptr);

}  // namespace pekemaru::testing

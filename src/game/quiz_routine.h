#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/folder_lock.h"
#include "files/number_kind.h"
#include "files/rewrite_files.h"
#include "game/game_state.h"
#include "game/ranking_rows.h"
#include "runtime/services.h"

namespace pekemaru {

// Where the routine goes on: "continue with X" is a phase handed back to the loop of
// runQuizGame, not a C++ call, so the C++ stack stays flat however often the player
// comes back to the title screen. Calls left open by such jumps are counted by RunControl.
enum class Phase { Opening, Title, SetNameEntry, Game };

// One item of a print statement: a text, or a number in the kind it is printed in
// (Single for the game's variables, Double for a computed value).
struct PrintItem {
    std::string_view text;
    double number = 0;
    NumberKind kind = NumberKind::Single;
    bool isNumber = false;
};
inline PrintItem item(std::string_view text) {
    return {text, 0, NumberKind::Single, false};
}
inline PrintItem item(float variable) {
    return {{}, variable, NumberKind::Single, true};
}
inline PrintItem computed(double value) {
    return {{}, value, NumberKind::Double, true};
}

// The line numbers of one reading of RANK.DAT: open, loop head, name, score line, score
// value with the loop's end, close. 0 means the statement continues the line before it.
struct RankingReadLines {
    std::uint16_t open, loop, name, scoreText, scoreValue, close;
};

// The temporary file of a rewrite: removed, its channel closed, unless the rewrite put it
// in the place of its file. No temporary file outlives a failed rewrite.
class PendingTemporary {
  public:
    PendingTemporary(FileTable& files, std::string name) : files_(&files), name_(std::move(name)) {}
    ~PendingTemporary();
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;
    void placed() { files_ = nullptr; }
    const std::string& name() const { return name_; }

  private:
    FileTable* files_;
    std::string name_;
};

// The quiz game's operations on its GameState. The code reads like the game's listing:
// line(n) starts a numbered line (statement stepping, then the line number), step()
// starts a further statement of the same line, and subroutines are entered through
// RunControl so that their calls are counted and the caller's line comes back.
class QuizGame {
  public:
    QuizGame(Services& services, GameState& state);

    void startUp();
    Phase showOpening();
    Phase showTitle();
    Phase enterSetName();
    Phase playOneGame();

  private:
    // ---- the listing's statements ----
    void line(std::uint16_t n) { run_.line(n); }
    void step() { run_.step(); }
    // A subroutine call statement at the current line.
    template <class F>
    void call(F&& body) {
        run_.callSubroutine(std::forward<F>(body));
    }

    // One print statement to the console: the items adjacent, a line end after the last.
    // No items prints an empty line.
    void print(std::initializer_list<PrintItem> items);
    // Locate (column, row), then as a second statement print the items.
    void printAt(int column, int row, std::initializer_list<PrintItem> items);
    // Text colour only; the background stays as the opening screen set it.
    void textColor(int color);
    // The statements [n] key = poll: if key is not empty, go back to [n].
    void drainKeys(std::uint16_t n);
    // The statements [n] key = poll: if key is empty, go back to [n].
    void waitForKey(std::uint16_t n);

    // ---- question set files ----
    void readSetName();
    void listSets();
    bool loadQuestionSet();
    void readQuestionFiles();
    void loadFailed();

    // ---- quiz round ----
    void seedQuestions();
    void askQuestion();
    void correctFeedback();
    void wrongFeedback();
    // The three commands of one sound effect, on lines first, first + 1 and first + 2.
    void playEffect(std::uint16_t first, std::string_view waveFile);
    void noteSilence(std::string_view waveFile);
    bool answerKeyIsChoice() const;

    // ---- bonus, results ----
    void bonusGame();
    void paceBonusPass();
    void showResults();

    // ---- ranking ----
    void prepareRanking();
    void createRanking();
    void enterRanking();
    void showRanking();
    void readRanking(const RankingReadLines& lines);
    // Reads the ranking as readRanking does. Where RANK.DAT has gone, has been damaged or
    // has become something that is no file (a folder, a named pipe, a device), the rows
    // `known` still count, with those of a damaged file that read whole: its bytes are kept,
    // a folder is moved aside, and `copy` names where. A file that is there and cannot be
    // read raises its error.
    void readRankingOrRecover(const RankingReadLines& lines, const std::vector<RankRow>& known,
                              std::string& copy);
    // Writes rows 1 to 10 as the new RANK.DAT: the loop head on `loop`, name and score on
    // the next two lines, the loop's end on the third, the close on `close`.
    void writeRanking(const std::string& temporary, std::uint16_t loop, std::uint16_t close);
    // Rows 1 to 10 as the new RANK.DAT through a new temporary file: [200]-[206] of a
    // game's end, [171]-[176] of the repair, given as the lines of the leftovers' removal
    // and the open, then writeRanking's. `damagedCopy` names the copy of a damaged file
    // that the rows replace (empty for none): the note tells of it once the rewrite has
    // ended, as repaired only when it was written.
    void rewriteRanking(const FolderLock& lock, const std::string& damagedCopy,
                        std::uint16_t remove, std::uint16_t open, std::uint16_t loop,
                        std::uint16_t close);
    // Where the folder could not be locked: the entry just written is looked for once
    // other games' rewrites have ended, and placed again where one of them dropped it.
    void keepEntryUnlocked(const FolderLock& lock, float finalScore);
    // The rows in memory, and rows 1 to 10 set from given ones and the default entry.
    std::vector<RankRow> rankRows() const;
    void setRankRows(const std::vector<RankRow>& rows);
    std::vector<RankRow> keepDamagedRanking(std::string& copy);
    void tellRepair(const std::string& copy, bool written);
    void makeRoom(int place);
    // [184]-[188] The place of the final score in the rows read: 1 to 11.
    int findPlace(float finalScore);

    // ---- credits ----
    void showCredits();

    // ---- where the game is, for a classroom's teacher (progress_reports.cpp) ----
    platform::Progress progressAt(platform::GameScreen screen) const;
    void report(platform::GameScreen screen);
    // The question of `row` on its screen, with its choices and the right one.
    void reportQuestion(std::int32_t row);
    // The answer key judged: right or wrong, with the numbers as they stand.
    void reportAnswer(std::int32_t row, bool right);

    // ---- rewriting a file so that it is always whole ----
    // Waits for the working folder's lock, which other players' games may hold for a
    // moment; the wait goes through statement stepping, so it stays responsive.
    void takeFolderLock(FolderLock& lock);

    Services& services_;
    RunControl& run_;
    Console& console_;
    GameState& state_;
    // Whether that reading opened RANK.DAT, which file it found, and how long it was.
    bool rankOpened_ = false;
    FileIdentity rankSeen_;
    std::uint64_t rankBytes_ = 0;
    // The rows of the last reading that read RANK.DAT whole.
    std::vector<RankRow> rowsRead_;
    // The score told a place was outranked before it was written: the ranking says so.
    bool outranked_ = false;
};

}  // namespace pekemaru

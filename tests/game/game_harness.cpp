/*
 * Builds the world a game test runs in and plays the game as a person would. A ScratchDirectory
 * becomes the working directory first, because the file helpers write question sets, set names and
 * rankings under relative names. Text is UTF-8 in the tests and CP932 in the files and screen
 * rows, so the helpers convert at that border. A test then queues steps on a Player, by hand or
 * with addGame, attaches it to the headless screen and calls runGame. While the game runs, each
 * call of the script checks the screen conditions and types the next keys, and addGame's steps
 * copy what they see into a GameRecord.
 */
#include "game_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/quiz_game.h"
#include "platform/codepage/cp932.h"
#include "runtime/program.h"

namespace pekemaru::testing {

namespace fs = std::filesystem;

std::string sjis(std::string_view utf8) {
    return platform::utf8ToCp932(utf8);
}

ScratchDirectory::ScratchDirectory() {
    previous_ = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "pekemaru-game-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in place, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    // The error_code overloads keep a failed cleanup from throwing out of the destructor. The old
    // working directory comes back before the scratch one is removed.
    std::error_code error;
    fs::current_path(previous_, error);
    fs::remove_all(path_, error);
}

void writeFile(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& name) {
    std::error_code error;
    const auto size = fs::file_size(name, error);
    // A missing file reads as empty; use fileExists to tell the two apart.
    if (error) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(name, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

bool fileExists(const std::string& name) {
    return fs::exists(name);
}

std::vector<std::string> directoryNames() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting makes lists comparable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> temporaryFiles() {
    std::vector<std::string> names;
    for (const std::string& name : directoryNames()) {
        if (name.ends_with(".NEW")) names.push_back(name);
    }
    return names;
}

std::vector<QuestionRow> numberedRows(std::string_view tag, int count) {
    std::vector<QuestionRow> rows;
    for (int i = 1; i <= count; ++i) {
        QuestionRow row;
        const std::string n = std::to_string(i);
        row.question = std::string(tag) + "の問題" + n;
        for (int c = 0; c < 5; ++c) {
            row.choices[static_cast<std::size_t>(c)] = std::to_string(c + 1) + ". " +
                                                       std::string(tag) + n + "の選択肢" +
                                                       std::to_string(c + 1);
        }
        // Right answers turn through 1 to 5: row 5 has 5, row 6 has 1 again.
        row.answer = std::to_string((i - 1) % 5 + 1);
        rows.push_back(row);
    }
    return rows;
}

namespace {
std::string linesOf(const std::vector<QuestionRow>& rows,
                    const std::function<std::string(const QuestionRow&)>& field) {
    std::string bytes;
    for (const QuestionRow& row : rows)
        bytes += sjis(field(row)) + "\r\n";
    return bytes;
}
}  // namespace

// The count line is given apart from the rows, so a test can write a .NO file that disagrees with
// them.
void writeQuestionSet(std::string_view name, const std::vector<QuestionRow>& rows,
                      std::string_view countLine) {
    const std::string base(name);
    writeFile(base + ".Q", linesOf(rows, [](const QuestionRow& r) { return r.question; }));
    for (std::size_t c = 0; c < 5; ++c) {
        writeFile(base + ".S" + std::to_string(c + 1),
                  linesOf(rows, [c](const QuestionRow& r) { return r.choices[c]; }));
    }
    writeFile(base + ".A", linesOf(rows, [](const QuestionRow& r) { return r.answer; }));
    writeFile(base + ".NO", std::string(countLine) + "\r\n");
}

void writeQuestionSet(std::string_view name, const std::vector<QuestionRow>& rows) {
    writeQuestionSet(name, rows, std::to_string(rows.size()));
}

// The name's bytes go in as given, without conversion to CP932, followed by a line end and the
// 0x1A end mark.
std::string setNameBytes(std::string_view name) {
    return std::string(name) + "\r\n\x1a";
}
void writeSetName(std::string_view name) {
    writeFile("FILENAME.DAT", setNameBytes(name));
}

std::string rankingBytes(const std::vector<RankRow>& rows) {
    std::string bytes;
    for (const RankRow& row : rows) {
        bytes += sjis(row.name) + "\r\n";
        // A score has a blank on both sides: 500 is written as " 500 ".
        bytes += " " + std::to_string(row.score) + " \r\n";
    }
    return bytes + "\x1a";
}

std::vector<RankRow> defaultRanking() {
    return std::vector<RankRow>(10, {"ぴよたろう", 0});
}

std::string screenDump(const HeadlessPlatform& screen) {
    std::ostringstream out;
    for (int row = 0; row < 24; ++row)
        out << row << "|" << screen.rowText(row) << "\n";
    return out.str();
}

// The column counts CP932 bytes, where a full-width character takes two. The row is therefore cut
// before it is converted to UTF-8, and the column must not fall on the second byte of a character.
std::string rowFrom(const HeadlessPlatform& screen, int row, int column) {
    const std::string bytes = screen.rowBytes(row);
    if (static_cast<std::size_t>(column) >= bytes.size()) return {};
    std::string rest = bytes.substr(static_cast<std::size_t>(column));
    // On an all-blank rest the search gives npos, and npos + 1 is 0, so everything is erased.
    rest.erase(rest.find_last_not_of(' ') + 1);
    return platform::cp932ToUtf8(rest);
}

// ---- the player ----

Player& Player::when(std::string label, Condition condition, Action action) {
    steps_.push_back({std::move(label), std::move(condition), std::move(action)});
    return *this;
}

Player& Player::whenRepeating(std::string label, Condition condition, Action action) {
    steps_.push_back({std::move(label), std::move(condition), std::move(action), true});
    return *this;
}

// The script keeps a pointer to this player, which must stay alive and in place while the platform
// can still call it.
void Player::attach(HeadlessPlatform& platform) {
    platform.setScript([this](HeadlessPlatform& p) { return play(p); });
}

// Runs at most one action a call. Steps match strictly in order: a later step's screen is ignored
// until the earlier ones have been played.
bool Player::play(HeadlessPlatform& platform) {
    // A finished player types nothing more, so a repeating step that comes last runs only once.
    if (finished()) return false;
    Step& step = steps_[next_];
    if (step.condition(platform)) {
        ++next_;
        unchangedCalls_ = 0;
        step.action(platform);
    } else if (next_ > 0 && steps_[next_ - 1].repeating && !platform.eventsPending() &&
               steps_[next_ - 1].condition(platform)) {
        // The program goes on for a while between two calls: a screen that stays for
        // several calls waits for a key that never came.
        if (++unchangedCalls_ == 3) {
            // Counting starts again, so an unchanged screen gets the key again on every third
            // call, not on each one after the third.
            unchangedCalls_ = 0;
            steps_[next_ - 1].action(platform);
        }
    } else {
        unchangedCalls_ = 0;
    }
    return !finished() || platform.eventsPending();
}

std::string Player::waitingFor() const {
    return finished() ? std::string("nothing (finished)") : steps_[next_].label;
}

// ---- screens ----

bool openingShown(const HeadlessPlatform& s) {
    return s.rowShows(11, "ＷＩＮＫproject");
}
bool titleShown(const HeadlessPlatform& s) {
    return s.rowShows(14, "HIT ANY KEY");
}
bool setNameEntryShown(const HeadlessPlatform& s) {
    return s.screenShows("ファイル名(拡張子は入れないで下さい)》");
}
bool feedbackShown(const HeadlessPlatform& s) {
    return s.rowShows(12, "○正解") || s.rowShows(12, "×ダメ");
}
// The number is compared whole, so "問題 15" does not pass for question 1. A screen already showing
// the judgement is no longer waiting for an answer.
bool questionWaiting(const HeadlessPlatform& s, int n) {
    return rowFrom(s, 5, 15) == "問題 " + std::to_string(n) && s.rowShows(20, "得点") &&
           !feedbackShown(s);
}
// rowFrom drops trailing blanks, so a number drawn as " 2 " is compared as " 2".
bool bonusShowing(const HeadlessPlatform& s, int multiplier) {
    return s.rowShows(0, "ボーナスゲーム") &&
           rowFrom(s, 9, 19) == std::string(" ") + std::to_string(multiplier);
}
bool resultsShown(const HeadlessPlatform& s) {
    return s.rowShows(8, "正解率は");
}
bool namePromptShown(const HeadlessPlatform& s) {
    return s.screenShows("YOUR NAME=?");
}
bool rankingShown(const HeadlessPlatform& s) {
    return s.rowText(0) == "ランキング";
}
bool creditsShown(const HeadlessPlatform& s) {
    return s.rowShows(7, "プログラム");
}

namespace {
// A line of the score panel: columns 3 to 24, left of the choices.
std::string panelLine(const HeadlessPlatform& screen, int row) {
    // The row must hold at least 3 bytes, or substr throws.
    std::string bytes = screen.rowBytes(row).substr(3, 22);
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return platform::cp932ToUtf8(bytes);
}
}  // namespace

// Keyed by question text: of rows with the same question, the last one's answer stays.
std::map<std::string, std::string> answersOf(const std::vector<QuestionRow>& rows) {
    std::map<std::string, std::string> answers;
    for (const QuestionRow& row : rows)
        answers[row.question] = row.answer;
    return answers;
}

// Queues one whole game from title to ranking. The plan and answers are copied into the steps, but
// the record is held by reference and must outlive the run.
void addGame(Player& player, const GamePlan& plan,
             const std::map<std::string, std::string>& answers, GameRecord& record) {
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    for (int n = 1; n <= 15; ++n) {
        player.when(
            "question " + std::to_string(n),
            [n](HeadlessPlatform& p) { return questionWaiting(p, n); },
            [n, plan, answers, &record](HeadlessPlatform& p) {
                const std::string question = rowFrom(p, 7, 20);
                record.questions.push_back(question);
                // Read before the key is typed, so each entry is the score panel as it stood
                // before that question's answer.
                record.panels.push_back(
                    {panelLine(p, 17), panelLine(p, 18), panelLine(p, 19), panelLine(p, 20)});
                const auto found = answers.find(question);
                // A question not in the map is treated as having answer 1.
                const std::string right = found == answers.end() ? "1" : found->second;
                std::string key = right;
                // Picks a key sure to differ from the right one: 2 when 1 is right, otherwise 1.
                if (!plan.answerRight(n)) key = right == "1" ? "2" : "1";
                if (n == 15) plan.beforeLastAnswer();
                p.typeText(key);
            });
    }
    // The space is typed only while the planned number is on screen, which makes it the
    // multiplier.
    player.when(
        "bonus " + std::to_string(plan.multiplier),
        [m = plan.multiplier](HeadlessPlatform& p) { return bonusShowing(p, m); },
        [](HeadlessPlatform& p) { p.typeText(" "); });
    player.whenRepeating("results", resultsShown, [&record](HeadlessPlatform& p) {
        record.results = {p.rowBytes(8), p.rowBytes(10), p.rowBytes(12), p.rowBytes(14)};
        p.typeText("k");
    });
    // placed must agree with the score the plan leads to: a name prompt that never comes leaves
    // the player stuck at this step.
    if (plan.placed) {
        player.when("name prompt", namePromptShown,
                    [name = plan.name, before = plan.beforeName, &record](HeadlessPlatform& p) {
                        record.placeLine = p.rowText(0);
                        before();
                        p.typeText(name + "\r");
                    });
        // Called now, while the steps are being queued, so the steps it adds come between the name
        // and the ranking.
        plan.afterName(player);
    }
    player.whenRepeating("ranking", rankingShown, [&record](HeadlessPlatform& p) {
        // This step can run more than once; clearing keeps only the last reading instead of piling
        // up rows.
        record.ranking.clear();
        for (int row = 0; row < 12; ++row)
            record.ranking.push_back(p.rowText(row));
        p.typeText("k");
    });
}

int runGame(platform::Platform& platform, RunNotes* notes) {
    ProgramOptions options;
    options.programName = "PEKEWIN6";
    options.notes = notes;
    return runProgram(platform, runQuizGame, options);
}

}  // namespace pekemaru::testing

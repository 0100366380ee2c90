// A thousand games in one run of the program on the headless backend, with random answers,
// multipliers and names (up to 255 bytes, double-byte characters among them): after every
// game RANK.DAT holds exactly the ranking that the scores and names make, in the form the
// game writes, and the program's memory does not grow from game to game.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game_harness.h"
#include "platform/codepage/cp932.h"

namespace pekemaru::testing {
namespace {

#ifdef PEKEMARU_SANITIZED
// The sanitizers make a game about ten times slower, and their memory figures meaningless.
constexpr int soakGames = 100;
constexpr bool measureMemory = false;
#else
constexpr int soakGames = 1000;
constexpr bool measureMemory = true;
#endif
constexpr int firstMeasuredGame = 10;
constexpr long allowedGrowthBytes = 1 << 20;

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

struct Row {
    std::string name;  // code page 932
    long score = 0;
};

// RANK.DAT exactly as the ranking writes it: ten rows of a name line and a score line
// (" 300 "), each ended by CR LF, then the end byte 0x1A. nullopt for anything else.
std::optional<std::vector<Row>> parseRanking(const std::string& bytes) {
    std::vector<Row> rows;
    std::size_t at = 0;
    const auto nextLine = [&](std::string& line) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return false;
        line = bytes.substr(at, end - at);
        at = end + 2;
        return line.find('\r') == std::string::npos && line.find('\n') == std::string::npos;
    };
    for (int k = 0; k < 10; ++k) {
        Row row;
        std::string score;
        if (!nextLine(row.name) || !nextLine(score)) return std::nullopt;
        if (score.size() < 3 || score.front() != ' ' || score.back() != ' ') return std::nullopt;
        const std::string digits = score.substr(1, score.size() - 2);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
        row.score = std::stol(digits);
        rows.push_back(row);
    }
    if (bytes.substr(at) != "\x1a") return std::nullopt;
    return rows;
}

// A name as typed and the name the game keeps: up to 255 bytes of ASCII, half-width
// katakana and double-byte characters (trail bytes that look like ASCII included);
// spaces around it are dropped; one in eight is quoted and may hold commas and colons.
struct Name {
    std::string typed;
    std::string kept;
};
Name randomName(std::mt19937& random) {
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const bool quoted = below(8) == 0;
    const std::size_t limit = quoted ? below(254) : below(256);
    static const std::array<const char*, 8> doubleBytes = {
        "\x82\xa0", "\x83\x5c", "\x95\x5c", "\x88\x9f", "\x81\x40",
        "\x83\x7c", "\xea\xa4", "\x81\x96"};  // あ ソ 表 亜, the ideographic space, ポ, 堯, ＊
    std::string inner;
    while (inner.size() < limit) {
        const unsigned kind = below(10);
        if (kind < 3 && inner.size() + 2 <= limit) {
            inner += doubleBytes[below(doubleBytes.size())];
        } else if (kind < 5) {
            inner += static_cast<char>(0xA1 + below(0xDF - 0xA1 + 1));
        } else {
            const char c = static_cast<char>(0x20 + below(0x7F - 0x20));
            if (c == '"' || (!quoted && (c == ',' || c == ':'))) continue;
            inner += c;
        }
    }
    if (quoted) return {"\"" + inner + "\"", inner};
    const std::size_t first = inner.find_first_not_of(' ');
    const std::string kept = first == std::string::npos
                                 ? std::string()
                                 : inner.substr(first, inner.find_last_not_of(' ') - first + 1);
    return {inner, kept};
}

// The ranking screen; long names wrap, and the screen may have scrolled its heading away,
// but the row of place 9 is the last one written.
bool rankingWaiting(const HeadlessPlatform& screen) {
    if (rankingShown(screen)) return true;
    for (int row = 0; row < 24; ++row)
        if (screen.rowText(row).starts_with(" 9 .")) return true;
    return false;
}

// The final score on the result screen.
long finalScoreShown(const HeadlessPlatform& screen) {
    return std::stol(screen.rowText(12));
}

// The place told at the name prompt: "あなたのランキングは 3 位です".
int placeTold(const HeadlessPlatform& screen) {
    const std::string row = screen.rowText(0);
    const std::size_t digit = row.find_first_of("0123456789");
    return digit == std::string::npos ? 0 : std::stoi(row.substr(digit));
}

// Plays game after game: the state of the game in progress, and what the ranking must be.
class Soak {
  public:
    Soak(int games, std::map<std::string, std::string> answers)
        : games_(games), answers_(std::move(answers)), model_(10, {sjis("ぴよたろう"), 0}) {}

    bool play(HeadlessPlatform& p);

    int gamesPlayed() const { return played_; }
    int namesTyped() const { return named_; }
    long memoryAtFirstMeasure() const { return memoryFirst_; }
    long memoryAtLast() const { return memoryLast_; }
    const std::string& failure() const { return failure_; }

  private:
    enum class Step { Title, Question, Bonus, Results, NameOrRanking, Ranking, Quit };

    bool fail(const std::string& what) {
        failure_ = "game " + std::to_string(played_ + 1) + ": " + what;
        return false;
    }
    // A key for a screen that empties the keyboard before it waits: typed again when the
    // screen is still there a few calls later.
    void keyFor(HeadlessPlatform& p, bool shown, const char* key);
    bool rankingChecked();
    void typeName(HeadlessPlatform& p, const std::string& bytes);

    int games_;
    std::map<std::string, std::string> answers_;
    std::vector<Row> model_;
    std::mt19937 random_{20260101};
    Step step_ = Step::Title;
    int question_ = 1;
    int multiplier_ = 1;
    int wrongInThree_ = 0;  // of every three answers, about this many are wrong
    long finalScore_ = 0;
    Name name_;
    int sameScreenCalls_ = 0;
    int played_ = 0;
    int named_ = 0;
    long memoryFirst_ = 0;
    long memoryLast_ = 0;
    std::string failure_;
};

void Soak::keyFor(HeadlessPlatform& p, bool shown, const char* key) {
    if (!shown || p.eventsPending()) return;
    if (sameScreenCalls_++ % 3 == 0) p.typeText(key);
}

void Soak::typeName(HeadlessPlatform& p, const std::string& bytes) {
    // In parts, as typed: the key queue holds 255 codes.
    const std::string line = bytes + "\r";
    for (std::size_t at = 0; at < line.size(); at += 64) {
        platform::Event event;
        event.kind = platform::EventKind::Characters;
        event.bytes = line.substr(at, 64);
        p.pushAt(p.now() + static_cast<std::uint32_t>(at / 64 + 1), std::move(event));
    }
}

bool Soak::rankingChecked() {
    const std::optional<std::vector<Row>> rows = parseRanking(readFile("RANK.DAT"));
    if (!rows) return fail("RANK.DAT is not ten rows as the ranking writes them");
    for (int k = 0; k < 10; ++k) {
        const Row& want = model_[static_cast<std::size_t>(k)];
        const Row& got = (*rows)[static_cast<std::size_t>(k)];
        if (got.name != want.name || got.score != want.score) {
            return fail("row " + std::to_string(k + 1) + " is \"" +
                        platform::cp932ToUtf8(got.name) + "\" " + std::to_string(got.score) +
                        ", expected \"" + platform::cp932ToUtf8(want.name) + "\" " +
                        std::to_string(want.score));
        }
    }
    ++played_;
    if (played_ == firstMeasuredGame) memoryFirst_ = residentBytes();
    if (played_ == games_) memoryLast_ = residentBytes();
    return true;
}

bool Soak::play(HeadlessPlatform& p) {
    switch (step_) {
        case Step::Title:
            if (!titleShown(p)) return true;
            if (played_ == games_) {
                step_ = Step::Quit;
                p.typeText("Q");
                return true;
            }
            p.typeText(" ");
            question_ = 1;
            multiplier_ = 1 + static_cast<int>(random_() % 3);
            // Some games all right, so that names keep being asked for once the top ten
            // are high: an equal score places above the old ones.
            wrongInThree_ = static_cast<int>(random_() % 4);
            step_ = Step::Question;
            return true;
        case Step::Question: {
            if (!questionWaiting(p, question_)) return true;
            const auto found = answers_.find(rowFrom(p, 7, 20));
            if (found == answers_.end()) return fail("a question of no set");
            const std::string& right = found->second;
            const bool answerRight = static_cast<int>(random_() % 3) >= wrongInThree_;
            p.typeText(answerRight ? right : (right == "1" ? "2" : "1"));
            if (++question_ > 15) step_ = Step::Bonus;
            return true;
        }
        case Step::Bonus:
            if (!bonusShowing(p, multiplier_)) return true;
            p.typeText(" ");
            step_ = Step::Results;
            sameScreenCalls_ = 0;
            return true;
        case Step::Results:
            if (resultsShown(p)) {
                finalScore_ = finalScoreShown(p);
                keyFor(p, true, "k");
                return true;
            }
            if (!namePromptShown(p) && !rankingWaiting(p)) return true;
            step_ = Step::NameOrRanking;
            [[fallthrough]];
        case Step::NameOrRanking: {
            // The place the scores make: above every row that is not higher.
            std::size_t place = 0;
            while (place < model_.size() && model_[place].score > finalScore_)
                ++place;
            if (namePromptShown(p)) {
                if (place == model_.size())
                    return fail("a name asked for a score that does not place");
                if (placeTold(p) != static_cast<int>(place) + 1) return fail("another place told");
                name_ = randomName(random_);
                typeName(p, name_.typed);
                model_.insert(model_.begin() + static_cast<std::ptrdiff_t>(place),
                              {name_.kept, finalScore_});
                model_.pop_back();
                ++named_;
                step_ = Step::Ranking;
                sameScreenCalls_ = 0;
                return true;
            }
            if (!rankingWaiting(p)) return true;
            if (place != model_.size()) return fail("no name asked for a score that places");
            step_ = Step::Ranking;
            sameScreenCalls_ = 0;
            [[fallthrough]];
        }
        case Step::Ranking:
            if (!rankingWaiting(p)) {
                // Credits and the opening pass by themselves; the title screen comes next.
                if (sameScreenCalls_ == 0) return true;
                step_ = Step::Title;
                return play(p);
            }
            if (sameScreenCalls_ == 0 && !rankingChecked()) return false;
            keyFor(p, true, "k");
            return true;
        case Step::Quit:
            return false;
    }
    return false;
}

TEST(SoakTest, GameAfterGameKeepsTheRankingExactAndTheMemoryFlat) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("耐久", 40);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    HeadlessPlatform screen;
    screen.setLocalTime({21, 43, 5});
    Soak soak(soakGames, answersOf(rows));
    screen.setScript([&soak](HeadlessPlatform& p) { return soak.play(p); });

    EXPECT_EQ(runGame(screen), 0);
    EXPECT_EQ(soak.failure(), "");
    EXPECT_FALSE(screen.gaveUp()) << screenDump(screen);
    EXPECT_EQ(soak.gamesPlayed(), soakGames);
    if (measureMemory && soak.gamesPlayed() == soakGames) {
        std::printf("%d games, %d names; resident memory at game %d: %ld kB, at game %d: %ld kB\n",
                    soakGames, soak.namesTyped(), firstMeasuredGame,
                    soak.memoryAtFirstMeasure() / 1024, soakGames, soak.memoryAtLast() / 1024);
        ::testing::Test::RecordProperty("resident_kB_game_10",
                                        static_cast<int>(soak.memoryAtFirstMeasure() / 1024));
        ::testing::Test::RecordProperty("resident_kB_game_1000",
                                        static_cast<int>(soak.memoryAtLast() / 1024));
        EXPECT_LE(soak.memoryAtLast() - soak.memoryAtFirstMeasure(), allowedGrowthBytes);
    }
}

}  // namespace
}  // namespace pekemaru::testing

#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classroom/progress.h"

namespace pekemaru::classroom {

// One answer of a student's game: the key given and whether it was right.
struct GivenAnswer {
    int given = 0;    // 1..5, 0 not answered
    int outcome = 0;  // 1 right, 2 wrong, 0 not answered
};

// A student who joined by name, and what the game of the student has told.
struct Student {
    int id = 0;
    std::string name;  // UTF-8
    std::string ticket;
    bool hidden = false;  // kept off the projector
    int session = 0;      // the game's session number, 0 when none
    GameScreen screen = GameScreen::None;
    int question = 0;
    int correct = 0;
    int multiplier = 0;
    std::int32_t score = 0;
    std::int32_t streakBonus = 0;
    std::int32_t finalScore = 0;
    std::array<GivenAnswer, 16> answers{};  // by question number, 1..15
    bool started = false;                   // this game (or this round's) has begun
    bool finished = false;                  // its results have been shown
    bool roundStartSent = false;
    std::string startTime;  // local "YYYY-MM-DD HH:MM:SS"
    std::string endTime;
};

// A question as the class was asked it.
struct AskedQuestion {
    std::array<std::string, 6> texts;  // the question, choices 1..5
    int right = 0;
};

// The lesson: the students who joined, the mode, and the round with its answers. Pure
// state: the server feeds it what the games tell and what the teacher does, and sends
// what it says to send.
class Lesson {
  public:
    enum class Phase { Free, Lobby, Running, Ended };

    Phase phase() const { return phase_; }

    // The most students a lesson keeps: a join costs nothing to send, so a page that
    // joins over and over must not grow the server without end.
    static constexpr std::size_t maxStudents = 1000;

    // A new student; nullopt when the name is taken or the lesson is full.
    std::optional<int> addStudent(std::string name, std::string ticket);
    bool full() const { return students_.size() >= maxStudents; }
    Student* studentWithTicket(std::string_view ticket);
    Student* studentOfSession(int session);
    Student* student(int id);
    void removeStudent(int id);
    // A new game of the student's (its page came back after its last game ended). A round
    // game cut short starts again with the round's draw: the new game's own would count
    // other questions as the round's.
    void bindGame(int id, int session);
    const std::map<int, Student>& students() const { return students_; }

    // A round waits for Start: games on the title take no keys from their pages.
    void openRound();
    // The round begins: every student's game on the title is to be started. `now` is
    // the local date and time "YYYY-MM-DD HH:MM:SS".
    void startRound(const std::string& now);
    void endRound();
    void backToFree();
    const std::string& roundStartTime() const { return roundStart_; }

    // Whether the game of `student` (nullptr: a game nobody joined with) at `screen` keeps
    // its page's keys from reaching it now: on the title while a round waits for Start,
    // and a student's until RoundStart has reached it, so that no key starts a game of
    // its own draw first.
    bool withholds(const Student* student, GameScreen screen) const;

    // What the game of `session` told, and what the server is to do about it.
    struct Effect {
        // The game is on the title of a running round and its round game has not begun.
        bool sendRoundStart = false;
        bool offerName = false;  // the game asks for the name: the page is given it
    };
    Effect progress(int session, const Progress& progress, const std::string& now);
    // RoundStart was sent to the game of `id`.
    void roundStartSent(int id, const std::string& now);

    const std::map<int, AskedQuestion>& questions() const { return questions_; }

    // The students in order of the standings: finished ones by final score, the others by
    // score, then by answers right; ties keep the order of joining.
    std::vector<const Student*> standings() const;

  private:
    Phase phase_ = Phase::Free;
    std::map<int, Student> students_;
    std::map<int, AskedQuestion> questions_;  // of the round, by question number
    std::string roundStart_;
    int nextId_ = 1;
};

}  // namespace pekemaru::classroom

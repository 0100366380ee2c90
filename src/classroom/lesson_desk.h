#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "classroom/asio.h"
#include "classroom/http_connection.h"
#include "classroom/join_gate.h"
#include "classroom/lesson.h"
#include "classroom/lesson_texts.h"

namespace pekemaru::classroom {

class GameSession;

// The lesson as the server runs it: the join page's requests, what the games tell of
// their progress, the teacher's controls, and the lesson's part of the teacher's view.
class LessonDesk {
  public:
    struct Hooks {
        std::function<std::shared_ptr<GameSession>(int number)> session;
        std::function<void()> changed;  // the teacher's view is to be updated
    };

    LessonDesk(asio::io_context& io, Hooks hooks);

    const std::string& joinCode() const { return gate_.code(); }

    // The lesson's HTTP requests (/join..., /texts.json, /teacher/results.csv): the
    // answer, or nullopt for a path that is not the lesson's. `controller`: the request
    // carries the teacher's token.
    std::optional<Response> answer(const std::string& path, const std::string& query,
                                   const Request& request, const std::string& address,
                                   bool controller);

    // A page comes with the ticket of its join: the student's game session when it has
    // one still running, 0 when a game is to be started for it (bind it then), -1 when
    // the ticket is nobody's.
    int sessionForTicket(const std::string& ticket);
    void bind(const std::string& ticket, int session);
    // Whether a page without a ticket is sent to the join page instead of a game.
    bool joinRequired() const { return lesson_.phase() != Lesson::Phase::Free; }

    void progress(GameSession& session, std::string_view message);
    bool withholds(int session) const;
    // A key of the page of `session` was held back: the page is told the round has not
    // started, once, until the round starts for its game.
    void inputHeld(GameSession& session);
    void sessionEnded(int session);

    // A control from a teacher's feed: "round", "start", "end", "free", "remove ID",
    // "hide ID", "show ID". Refused (false) without the token.
    bool command(std::string_view text, bool controller, Language language);

    // The lesson's part of the teacher's view as a JSON object.
    std::string json(bool controller) const;

    const Lesson& lesson() const { return lesson_; }

  private:
    void sendRoundStart(Student& student);
    void clearWaitNotice(int session);
    void endRound(Language language);
    void keepResults(int attemptsLeft);

    Hooks hooks_;
    JoinGate gate_;
    Lesson lesson_;
    std::map<int, GameScreen> screens_;  // every game's screen, by session
    std::set<int> toldToWait_;           // sessions whose pages show that the round waits
    std::uint32_t generatorState_ = 204;
    std::string roundClock_;
    std::string resultsName_;
    std::string resultsBytes_;
    std::string resultsProblem_;
    bool resultsKept_ = false;
    asio::steady_timer keepRetry_;
};

}  // namespace pekemaru::classroom

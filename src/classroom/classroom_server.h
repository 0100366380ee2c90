#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classroom/asio.h"
#include "classroom/child_reaper.h"
#include "classroom/classroom_options.h"
#include "classroom/connection_limits.h"
#include "classroom/game_process.h"
#include "classroom/game_session.h"
#include "classroom/http_connection.h"
#include "classroom/lesson_desk.h"
#include "classroom/ranking_watch.h"
#include "classroom/served_names.h"
#include "classroom/set_routes.h"
#include "classroom/stall_watch.h"
#include "classroom/static_files.h"

namespace pekemaru::classroom {

// What the server serves besides the games: files read at start and where the rest lies.
struct ServedFiles {
    std::map<std::string, StaticFile, std::less<>> page;     // "/index.html", ...
    std::map<std::string, StaticFile, std::less<>> teacher;  // "/teacher/teacher.js", ...
};

// The classroom: one listening socket, the games of the students, the teacher's view.
// Everything runs on one thread in one io_context.
class ClassroomServer final : public SessionOwner {
  public:
    ClassroomServer(asio::io_context& io, ClassroomOptions options, GameLaunch launch,
                    ServedFiles files);

    // Binds the listening socket; empty when done, otherwise why not.
    std::string listen();
    unsigned short port() const;
    // The addresses students open: the public URL when there is one, else listenUrls().
    std::vector<std::string> joinUrls() const;
    // Where this server itself answers (a proxy's way in when there is a public URL).
    std::vector<std::string> listenUrls() const;
    // Starts serving; SIGINT and SIGTERM end it with every game.
    void start();

    void sessionEnded(GameSession& session) override;
    void sessionChanged() override;
    void sessionProgress(GameSession& session, std::string_view message) override;
    void sentToGame(GameSession&) override { stalls_.stir(); }
    bool holdsInput(const GameSession& session) const override;
    void inputHeld(GameSession& session) override { desk_.inputHeld(session); }

    // The teacher's token: the one given, or one made at start.
    const std::string& teacherToken() const { return options_.teacherToken; }
    const std::string& joinCode() const { return desk_.joinCode(); }

  private:
    std::string listened();
    void accept();
    void route(const std::shared_ptr<HttpConnection>& connection, Request&& request);
    void openGame(const std::shared_ptr<HttpConnection>& connection, Request&& request,
                  const std::string& token, const std::string& joinTicket);
    void openTeacherFeed(const std::shared_ptr<HttpConnection>& connection, Request&& request,
                         bool controller);
    std::shared_ptr<GameSession> startGameFor(const std::shared_ptr<PageLink>& page,
                                              const std::string& address, Language language);
    bool teacherAllowed(const Request& request, const std::string& queryToken) const;
    // The teacher's sets change the room's folder: a token of the teacher's and the
    // teacher's own page only.
    bool mayChangeSets(const Request& request) const;
    std::shared_ptr<GameSession> sessionWithToken(const std::string& token) const;
    std::string teacherState(bool controller) const;
    void pushTeacherState();
    void endStalled(pid_t pid, const char* why);
    void shutdown();
    void finishShutdown();
    std::optional<StaticFile> soundFile(const std::string& name) const;

    asio::io_context& io_;
    ClassroomOptions options_;
    GameLaunch launch_;
    ServedFiles files_;
    SessionLimits limits_;
    tcp::acceptor acceptor_;
    asio::steady_timer acceptRetry_;
    asio::signal_set endSignals_;
    asio::signal_set childSignals_;
    asio::steady_timer teacherPush_;
    ChildReaper reaper_;
    RankingWatch ranking_;
    StallWatch stalls_;
    SetRoutes sets_;
    std::map<int, std::shared_ptr<GameSession>> sessions_;
    struct TeacherFeed {
        std::shared_ptr<PageLink> link;
        bool controller = false;  // came with the teacher's token
        Language language = Language::Japanese;
    };
    std::vector<TeacherFeed> teachers_;
    ConnectionLimits connectionLimits_;
    ServedNames names_;
    int nextNumber_ = 1;
    std::string qrSvg_;
    bool pushPending_ = false;
    std::chrono::steady_clock::time_point lastPush_{};
    bool ending_ = false;
    LessonDesk desk_;
};

}  // namespace pekemaru::classroom

#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/asio.h"
#include "classroom/key_bucket.h"
#include "classroom/lesson_texts.h"
#include "classroom/page_link.h"

namespace pekemaru::classroom {

class GameSession;

// What a game's session needs of the server around it.
class SessionOwner {
  public:
    virtual void sessionEnded(GameSession& session) = 0;
    virtual void sessionChanged() = 0;
    // A message of the game for the server alone (its progress); never relayed.
    virtual void sessionProgress(GameSession&, std::string_view) {}
    // Whether the page's input is kept from the game now.
    virtual bool holdsInput(const GameSession&) const { return false; }
    // A key of the page was held back.
    virtual void inputHeld(GameSession&) {}
    // Something is on its way to the game (whether it reads it is watched for a while).
    virtual void sentToGame(GameSession&) {}

  protected:
    ~SessionOwner() = default;
};

// The limits every session keeps to.
struct SessionLimits {
    std::chrono::seconds hold{120};
    double keysPerSecond = 50;
    double keyBurst = 100;
    // What a page may get away with before its connection is ended: every dropped key
    // costs 1, every message the server refuses costs 50; it comes back at 10 a second.
    double patience = 500;
    double patienceRegained = 10;
    std::size_t maxQueuedToPage = 1 << 20;
    std::size_t maxQueuedToGame = 64;
};

// One student's game: the game's process behind its socket and the page of the student's
// browser, when there is one. Messages go through unchanged, except those the server
// answers itself. When the page goes, the game is held for a while for the page to come
// back with the session's token; when the game ends, the page is told.
class GameSession : public std::enable_shared_from_this<GameSession> {
  public:
    enum class State { Playing, Held, Ended };

    GameSession(asio::io_context& io, SessionOwner& owner, const SessionLimits& limits, int number,
                pid_t pid, int gameSocket, std::string token, std::string address);

    void start();
    // A page for this game: the first or one that comes back. A page still attached is
    // ended with a notice.
    void attach(std::shared_ptr<PageLink> page);
    // Ends the game: the page gets `why` (a notice), the game's socket is closed.
    void giveUp(const std::string& why);

    // A message of the server to the game, and one to the page when there is one.
    void toGame(std::string message) { sendToGame(std::move(message)); }
    void toPage(std::string message);
    // The language of the page's notices (its browser's).
    void setLanguage(Language language) { language_ = language; }
    Language language() const { return language_; }

    State state() const { return state_; }
    // Since when the game is in its state (held since its page went, playing since one came).
    std::chrono::steady_clock::time_point since() const { return since_; }
    // Whether its page has shown that it reads what it is sent (see PageLink::answered).
    bool pageAnswered() const { return page_ && page_->answered(); }
    pid_t pid() const { return pid_; }
    // The server's end of the game's socket, to see whether the game reads it.
    int gameSocket() { return game_.is_open() ? game_.native_handle() : -1; }
    int number() const { return number_; }
    const std::string& token() const { return token_; }
    const std::string& address() const { return address_; }
    std::uint64_t keysDropped() const { return keysDropped_; }
    std::uint64_t refused() const { return refused_; }
    // Whether the game waits for a typed line (a name, a set's name): the one thing of
    // its screens the protocol tells without reading the cells.
    bool typing() const { return typing_; }

  private:
    void readGame();
    void fromGame(std::size_t size);
    void fromPage(const std::shared_ptr<PageLink>& page, std::string_view message, bool binary);
    void pageClosed(const std::shared_ptr<PageLink>& page);
    void sendToGame(std::string message);
    void writeGame();
    void gameGone();
    void closeGame();
    // Counts a misdeed against the page; false when the page has used up its patience
    // and was ended.
    bool forgive(double cost, std::string_view why);
    void answerPing(std::string_view message);

    SessionOwner& owner_;
    SessionLimits limits_;
    int number_;
    pid_t pid_;
    asio::generic::seq_packet_protocol::socket game_;
    std::string token_;
    std::string address_;
    std::shared_ptr<PageLink> page_;
    asio::steady_timer holdTimer_;
    TokenBucket keys_;
    TokenBucket patience_;
    std::vector<char> incoming_;
    asio::socket_base::message_flags receiveFlags_ = 0;
    std::deque<std::string> toGame_;
    bool writingGame_ = false;
    bool readingGame_ = false;
    bool everAttached_ = false;
    State state_ = State::Playing;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    std::uint64_t keysDropped_ = 0;
    std::uint64_t refused_ = 0;
    bool typing_ = false;
    Language language_ = Language::Japanese;
};

}  // namespace pekemaru::classroom

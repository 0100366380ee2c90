#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "classroom/asio.h"

namespace pekemaru::classroom {

// A lock as /proc/locks lists a holder (not a waiter): its process and the file's device
// and inode.
struct HeldLock {
    pid_t pid = 0;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
};
std::vector<HeldLock> parseHeldLocks(std::string_view text);

// Whether the process's state in the text of /proc/PID/stat is stopped (by a signal or a
// tracer).
bool statSaysStopped(std::string_view stat);

struct WatchedGame {
    pid_t pid = 0;
    int socket = -1;  // the server's end of the game's socket
};

// The games, looked at once a second without waiting on any of them: a game that holds the
// play folder's lock past a bound (every other game's ranking waits for it), that is
// stopped, or that leaves what the server sent it unread past a bound, is reported
// stalled, once. Looking is a wake-up a second, so it goes on only while the games have
// been sent something lately (stir) or something it saw has not cleared: a room where
// everyone waits for a key wakes nobody.
class StallWatch {
  public:
    using Games = std::function<std::vector<WatchedGame>()>;
    using Stalled = std::function<void(pid_t pid, const char* why)>;

    StallWatch(asio::io_context& io, Games games, Stalled stalled);
    // Watches the lock of the current directory (the play folder).
    void start();
    void stop();
    // Something was sent to a game: look for a while.
    void stir();

  private:
    struct Marks {
        std::chrono::steady_clock::time_point locking{};
        std::chrono::steady_clock::time_point stopped{};
        std::chrono::steady_clock::time_point unread{};
        bool reported = false;
    };
    void tick();
    void look();
    bool somethingSeen() const;

    asio::steady_timer timer_;
    Games games_;
    Stalled stalled_;
    std::map<pid_t, Marks> marks_;
    HeldLock folder_;  // its device and inode
    bool stopped_ = false;
    bool ticking_ = false;
    std::chrono::steady_clock::time_point stirred_{};
};

}  // namespace pekemaru::classroom

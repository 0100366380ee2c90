#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>

#include "classroom/asio.h"

namespace pekemaru::classroom {

// The games' processes: every one is reaped when it ends, and one that was asked to end
// and does not is sent SIGTERM, then SIGKILL, each after a bound. A process is signalled
// only while it is known to be unreaped, so no other process that got its id is hit.
class ChildReaper {
  public:
    explicit ChildReaper(asio::io_context& io);

    void add(pid_t pid);
    // The game was told to end (its socket closed): bounds for SIGTERM and SIGKILL.
    void endSoon(pid_t pid, std::chrono::milliseconds term, std::chrono::milliseconds kill);
    // The game stalled: SIGTERM now (and SIGCONT, so that a stopped one takes it and
    // leaves its files whole), SIGKILL after the bound.
    void endNow(pid_t pid, std::chrono::milliseconds kill);
    // Reaps what has ended; call on SIGCHLD.
    void reap();
    std::size_t running() const { return children_.size(); }
    // Called (once) when the last child is reaped after whenAllGone was set.
    void whenAllGone(std::function<void()> done);

  private:
    struct Child {
        std::shared_ptr<asio::steady_timer> timer;
    };
    void escalate(pid_t pid, int signal, std::chrono::milliseconds next);

    asio::io_context& io_;
    std::map<pid_t, Child> children_;
    std::function<void()> allGone_;
};

}  // namespace pekemaru::classroom

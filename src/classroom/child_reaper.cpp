/*
 * Signals and reaps the processes it was given, keyed by pid, with one timer for each that is
 * being ended. add() must come first, because endSoon() and endNow() ignore a pid outside
 * children_. reap() takes an entry out and cancels its timer, so a late timer finds nothing to
 * signal.
 */
#include "classroom/child_reaper.h"

#include <signal.h>
#include <sys/wait.h>

namespace pekemaru::classroom {

ChildReaper::ChildReaper(asio::io_context& io) : io_(io) {}

void ChildReaper::add(pid_t pid) {
    children_[pid] = {};
}

void ChildReaper::endSoon(pid_t pid, std::chrono::milliseconds term,
                          std::chrono::milliseconds kill) {
    const auto found = children_.find(pid);
    // A timer already set means that ending has begun, so a second call changes no bound.
    if (found == children_.end() || found->second.timer) return;
    auto timer = std::make_shared<asio::steady_timer>(io_);
    found->second.timer = timer;
    // The SIGKILL bound counts from the request to end.
    timer->expires_after(term);
    timer->async_wait([this, pid, term, kill](beast::error_code error) {
        if (error) return;
        if (children_.count(pid) == 0) return;
        // With term 2000 and kill 5000, SIGKILL follows SIGTERM by 3000 ms.
        escalate(pid, SIGTERM, kill > term ? kill - term : std::chrono::milliseconds(0));
    });
}

void ChildReaper::endNow(pid_t pid, std::chrono::milliseconds kill) {
    const auto found = children_.find(pid);
    if (found == children_.end()) return;
    if (!found->second.timer) found->second.timer = std::make_shared<asio::steady_timer>(io_);
    found->second.timer->cancel();
    escalate(pid, SIGTERM, kill);
    ::kill(pid, SIGCONT);
}

void ChildReaper::escalate(pid_t pid, int signal, std::chrono::milliseconds next) {
    const auto found = children_.find(pid);
    if (found == children_.end()) return;
    ::kill(pid, signal);
    if (signal == SIGKILL) return;
    const auto timer = found->second.timer;
    timer->expires_after(next);
    timer->async_wait([this, pid](beast::error_code error) {
        if (!error) escalate(pid, SIGKILL, {});
    });
}

void ChildReaper::reap() {
    for (;;) {
        int status = 0;
        // One SIGCHLD can stand for several ended children, so the loop runs until waitpid has no
        // more.
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0) break;
        const auto found = children_.find(pid);
        if (found == children_.end()) continue;
        if (found->second.timer) found->second.timer->cancel();
        children_.erase(found);
    }
    if (children_.empty() && allGone_) {
        const auto done = std::move(allGone_);
        // Cleared before the call, so done() runs once.
        allGone_ = nullptr;
        done();
    }
}

void ChildReaper::whenAllGone(std::function<void()> done) {
    allGone_ = std::move(done);
    // With no child left, no SIGCHLD would come, so look now.
    reap();
}

}  // namespace pekemaru::classroom

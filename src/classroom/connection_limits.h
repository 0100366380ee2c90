#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace pekemaru::classroom {

class ConnectionLimits;
struct LimitsState;

// One connection's place in the server's count: given up when the last copy goes. While
// the connection only waits for a request it is idle, and may be closed to make room.
class ConnectionTicket {
  public:
    ~ConnectionTicket();
    ConnectionTicket(const ConnectionTicket&) = delete;
    ConnectionTicket& operator=(const ConnectionTicket&) = delete;

    // The connection waits for a request; `close` ends it when its place is wanted.
    void idle(std::function<void()> close);
    // The connection is at work (answering, or a WebSocket): it keeps its place.
    void busy();

  private:
    friend class ConnectionLimits;
    friend struct LimitsState;
    ConnectionTicket(std::weak_ptr<LimitsState> state, std::string address);

    std::weak_ptr<LimitsState> state_;
    std::string address_;
    std::function<void()> close_;
    std::list<ConnectionTicket*>::iterator idleAt_;
    bool isIdle_ = false;
    bool counted_ = true;
};

// How many connections the server keeps: at most `perAddress` from one address (a school
// behind one NAT address has all its students there, so the default leaves room for a
// class many times over) and `total` in all, the descriptors it has. A connection over
// either limit takes the place of the one idle longest (of its address, or of any), and
// is refused when every one is at work.
class ConnectionLimits {
  public:
    ConnectionLimits(std::size_t perAddress, std::size_t total);

    // A ticket for a new connection from `address`, or nullptr when there is no room.
    std::shared_ptr<ConnectionTicket> admit(const std::string& address);
    std::size_t open() const;

  private:
    std::shared_ptr<LimitsState> state_;
};

}  // namespace pekemaru::classroom

/*
 * Caps the open connections per address and in total, making room by closing the one idle longest.
 * admit() hands out a ticket that holds a place until its destructor gives it back, while idle()
 * and busy() move it in and out of two queues, one for its address and one for all. Counters and
 * queues sit in one LimitsState that tickets reach through a weak pointer, so a ticket may outlive
 * the ConnectionLimits.
 */
#include "classroom/connection_limits.h"

namespace pekemaru::classroom {

// Kept only while open is above zero: the entry is erased with its last connection.
struct AddressCount {
    std::size_t open = 0;
    std::list<ConnectionTicket*> idle;  // longest idle first
};

struct LimitsState {
    std::size_t perAddress = 0;
    std::size_t total = 0;
    std::size_t open = 0;
    std::map<std::string, AddressCount, std::less<>> addresses;
    std::list<ConnectionTicket*> idle;  // longest idle first, every address

    // Ends the connection idle longest (of `address`, or of any when empty); false when
    // none is idle. Its place is free on return, before the connection is closed.
    bool closeIdle(const std::string* address);
};

ConnectionTicket::ConnectionTicket(std::weak_ptr<LimitsState> state, std::string address)
    : state_(std::move(state)), address_(std::move(address)) {}

ConnectionTicket::~ConnectionTicket() {
    busy();
    const auto state = state_.lock();
    // counted_ is false when closeIdle() already gave the place back, so it is not subtracted
    // twice.
    if (!state || !counted_) return;
    --state->open;
    const auto found = state->addresses.find(address_);
    if (found != state->addresses.end() && --found->second.open == 0) {
        state->addresses.erase(found);
    }
}

void ConnectionTicket::idle(std::function<void()> close) {
    // Leaving the queues first means a repeated idle() moves the ticket to the back instead of
    // listing it twice.
    busy();
    const auto state = state_.lock();
    if (!state || !counted_) return;
    close_ = std::move(close);
    state->idle.push_back(this);
    idleAt_ = std::prev(state->idle.end());
    state->addresses[address_].idle.push_back(this);
    isIdle_ = true;
}

void ConnectionTicket::busy() {
    if (!isIdle_) return;
    isIdle_ = false;
    close_ = nullptr;
    const auto state = state_.lock();
    if (!state) return;
    state->idle.erase(idleAt_);
    const auto found = state->addresses.find(address_);
    if (found != state->addresses.end()) std::erase(found->second.idle, this);
}

bool LimitsState::closeIdle(const std::string* address) {
    ConnectionTicket* ticket = nullptr;
    if (address) {
        const auto found = addresses.find(*address);
        if (found == addresses.end() || found->second.idle.empty()) return false;
        ticket = found->second.idle.front();
    } else {
        if (idle.empty()) return false;
        ticket = idle.front();
    }
    // Copied out because busy() clears close_.
    const std::function<void()> close = ticket->close_;
    // The place is given back now; the ticket itself goes when its connection does.
    ticket->busy();
    ticket->counted_ = false;
    --open;
    const auto found = addresses.find(ticket->address_);
    if (found != addresses.end() && --found->second.open == 0) addresses.erase(found);
    // Last, as closing may destroy the ticket.
    if (close) close();
    return true;
}

ConnectionLimits::ConnectionLimits(std::size_t perAddress, std::size_t total)
    : state_(std::make_shared<LimitsState>()) {
    state_->perAddress = perAddress;
    state_->total = total;
}

std::shared_ptr<ConnectionTicket> ConnectionLimits::admit(const std::string& address) {
    LimitsState& state = *state_;
    const auto found = state.addresses.find(address);
    // With perAddress 2 and two open, one of them idle, closeIdle() lowers the count to 1 and the
    // newcomer makes it 2 again.
    if (found != state.addresses.end() && found->second.open >= state.perAddress &&
        !state.closeIdle(&address)) {
        return nullptr;
    }
    // A place freed above lowered the total too, so this check then passes without closing
    // another.
    if (state.open >= state.total && !state.closeIdle(nullptr)) return nullptr;
    ++state.open;
    ++state.addresses[address].open;
    return std::shared_ptr<ConnectionTicket>(new ConnectionTicket(state_, address));
}

std::size_t ConnectionLimits::open() const {
    return state_->open;
}

}  // namespace pekemaru::classroom

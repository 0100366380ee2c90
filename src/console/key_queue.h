#pragma once

#include <array>
#include <cstdint>

namespace pekemaru {

// The ring of typed key codes: 256 slots, at most 255 codes queued.
class KeyQueue {
  public:
    bool empty() const { return head_ == tail_; }
    bool full() const { return static_cast<std::uint8_t>(tail_ + 1) == head_; }

    // Queues `code`; false (and nothing queued) when the queue is full.
    bool push(std::uint8_t code) {
        if (full()) return false;
        slots_[tail_++] = code;
        return true;
    }

    // The code at the head; the queue must not be empty.
    std::uint8_t front() const { return slots_[head_]; }
    std::uint8_t take() { return slots_[head_++]; }
    void clear() { head_ = tail_; }

  private:
    std::array<std::uint8_t, 256> slots_{};
    std::uint8_t head_ = 0;
    std::uint8_t tail_ = 0;
};

}  // namespace pekemaru

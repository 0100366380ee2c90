#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pekemaru {

// The most subroutine calls that can be open at once.
inline constexpr std::size_t maxOpenCalls = 128;

// The open subroutine calls, most recent last. A frame keeps the line that was current when
// the call was made; where the game continues after the call is the C++ caller's business.
class CallStack {
  public:
    std::size_t depth() const { return depth_; }
    bool full() const { return depth_ == maxOpenCalls; }
    bool empty() const { return depth_ == 0; }

    // The caller checks full() first.
    void push(std::uint16_t line) { lines_[depth_++] = line; }
    // The caller checks empty() first; gives the line saved by the call.
    std::uint16_t pop() { return lines_[--depth_]; }
    // Drops the frames above `depth` (a handler entry or resume going back to a statement).
    void truncate(std::size_t depth) {
        if (depth < depth_) depth_ = depth;
    }

  private:
    std::array<std::uint16_t, maxOpenCalls> lines_{};
    std::size_t depth_ = 0;
};

}  // namespace pekemaru

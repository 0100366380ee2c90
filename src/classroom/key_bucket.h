#pragma once

#include <algorithm>
#include <chrono>

namespace pekemaru::classroom {

// A token bucket: `rate` tokens a second up to `burst`; take() spends one when there is
// one. Time is given by the caller, so the bucket can be driven by any clock.
class TokenBucket {
  public:
    using Clock = std::chrono::steady_clock;

    TokenBucket(double rate, double burst, Clock::time_point now)
        : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

    bool take(Clock::time_point now, double cost = 1.0) {
        refill(now);
        if (tokens_ < cost) return false;
        tokens_ -= cost;
        return true;
    }

    // Spends `cost` even when that empties the bucket; true while something is left.
    bool spend(Clock::time_point now, double cost) {
        refill(now);
        tokens_ = std::max(0.0, tokens_ - cost);
        return tokens_ > 0.0;
    }

  private:
    void refill(Clock::time_point now) {
        const std::chrono::duration<double> passed = now - last_;
        last_ = now;
        if (passed.count() > 0) tokens_ = std::min(burst_, tokens_ + passed.count() * rate_);
    }

    double rate_;
    double burst_;
    double tokens_;
    Clock::time_point last_;
};

}  // namespace pekemaru::classroom

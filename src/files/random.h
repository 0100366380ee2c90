#pragma once

#include <cstdint>

namespace pekemaru {

// The random-number generator: one 32-bit state, 204 at the start of every run.
class Random {
  public:
    // A Single in (0, 1). A positive x steps the state once; a negative x first sets it
    // from x's Single encoding with its halves exchanged; zero repeats the last draw.
    float next(double x);

    // Mixes n (as its 32-bit two's complement pattern) into the state, without a step.
    void mixSeed(std::int32_t n);

    std::uint32_t state() const { return state_; }
    // Sets the state, as a classroom's round gives every game of the round the same one.
    void setState(std::uint32_t state) { state_ = state; }

  private:
    void step();
    float draw() const;

    std::uint32_t state_ = 204;
};

}  // namespace pekemaru

#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace pekemaru::classroom {

// The room's join code and the tries made at it. The code is short enough to read off the
// projector; an address that has typed it wrong a few times is turned away for a while,
// whatever it types, so that guessing it from outside the room gets nowhere.
class JoinGate {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr int digits = 6;
    // Behind a school's NAT the whole class shows one address: enough tries for its typos,
    // still a chance of 20 in a million for a guesser every ten minutes.
    static constexpr int triesPerAddress = 20;
    static constexpr std::chrono::minutes lockout{10};
    static constexpr std::size_t addressesKept = 4096;

    // A code of random digits; `code` for tests.
    JoinGate();
    explicit JoinGate(std::string code) : code_(std::move(code)) {}

    const std::string& code() const { return code_; }

    enum class Verdict { Right, Wrong, TooManyTries };
    // Compares `given` with the code in a time that does not depend on where they differ,
    // and counts a wrong one against `address`.
    Verdict tryCode(std::string_view address, std::string_view given, Clock::time_point now);

  private:
    struct Tries {
        int wrong = 0;
        Clock::time_point first;
    };
    std::string code_;
    std::map<std::string, Tries, std::less<>> tries_;
};

}  // namespace pekemaru::classroom

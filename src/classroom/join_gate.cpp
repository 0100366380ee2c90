#include "classroom/join_gate.h"

#include <algorithm>

#include "classroom/secrets.h"

namespace pekemaru::classroom {

JoinGate::JoinGate() {
    // Each digit from one byte of a random token's hexadecimal: 16 values folded on 10
    // would favour some digits, so the token's pairs of digits (256 values) are used and
    // those of 250 and above passed over.
    while (code_.size() < static_cast<std::size_t>(digits)) {
        const std::string token = randomToken();
        for (std::size_t k = 0; k + 1 < token.size() && code_.size() < digits; k += 2) {
            const int value = std::stoi(token.substr(k, 2), nullptr, 16);
            if (value < 250) code_ += static_cast<char>('0' + value % 10);
        }
    }
}

JoinGate::Verdict JoinGate::tryCode(std::string_view address, std::string_view given,
                                    Clock::time_point now) {
    auto found = tries_.find(address);
    if (found != tries_.end() && now - found->second.first >= lockout) {
        tries_.erase(found);
        found = tries_.end();
    }
    if (found != tries_.end() && found->second.wrong >= triesPerAddress) {
        return Verdict::TooManyTries;
    }
    if (sameSecret(given, code_)) return Verdict::Right;
    if (found == tries_.end()) {
        if (tries_.size() >= addressesKept) {
            // The oldest record goes; its address gets its tries back.
            tries_.erase(std::min_element(tries_.begin(), tries_.end(), [](auto& a, auto& b) {
                return a.second.first < b.second.first;
            }));
        }
        found = tries_.emplace(std::string(address), Tries{0, now}).first;
    }
    ++found->second.wrong;
    return Verdict::Wrong;
}

}  // namespace pekemaru::classroom

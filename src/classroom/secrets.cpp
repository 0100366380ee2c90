/*
 * Makes random tokens and compares secrets. A token is drawn as 16 raw bytes and spelled in
 * hexadecimal, so it is plain ASCII.
 */
#include "classroom/secrets.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace pekemaru::classroom {

std::string randomToken() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may be interrupted by a signal or give fewer bytes than asked, so the loop
        // goes on from what is filled.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the kernel's random generator failed");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (std::uint8_t byte : bytes) {
        // The high half comes first: the byte 0xA7 gives "a7".
        token += digits[byte >> 4];
        token += digits[byte & 0x0F];
    }
    return token;
}

bool sameSecret(std::string_view given, std::string_view expected) {
    // Every byte of the expected text is looked at whatever the given one holds.
    unsigned difference = given.size() == expected.size() ? 0U : 1U;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char g =
            i < given.size() ? static_cast<unsigned char>(given[i]) : static_cast<unsigned char>(0);
        difference |= g ^ static_cast<unsigned char>(expected[i]);
    }
    return difference == 0;
}

}  // namespace pekemaru::classroom

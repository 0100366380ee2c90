/*
 * Decodes a binary Progress message into a struct: fixed fields first, then, for a question, up to
 * six texts with their lengths in front.
 */
#include "classroom/progress.h"

#include <algorithm>

namespace pekemaru::classroom {

namespace {

// The type byte, eight one-byte fields and three 32-bit numbers: 21 bytes, so the texts start at
// offset 21.
constexpr std::size_t fixedSize = 1 + 8 + 3 * 4;

// Least significant byte first: 2C 01 00 00 gives 300.
std::int32_t int32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(k)]);
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<Progress> readProgress(std::string_view message) {
    if (message.size() < fixedSize) return std::nullopt;
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(message[at]); };
    if (byte(1) < 1 || byte(1) > 10) return std::nullopt;
    Progress p;
    p.screen = static_cast<GameScreen>(byte(1));
    p.question = std::min<int>(byte(2), 15);
    // A value out of range becomes 0, "none", rather than spoiling the whole message.
    p.given = byte(3) <= 5 ? byte(3) : 0;
    p.outcome = byte(4) <= 2 ? byte(4) : 0;
    p.right = byte(5) <= 5 ? byte(5) : 0;
    p.correct = byte(6);
    p.accuracy = byte(7);
    p.multiplier = byte(8);
    p.score = int32At(message, 9);
    p.streakBonus = int32At(message, 13);
    p.finalScore = int32At(message, 17);
    if (p.screen == GameScreen::Question) {
        std::size_t at = fixedSize;
        for (std::string& text : p.texts) {
            if (at + 2 > message.size()) break;
            const std::size_t length = byte(at) | (static_cast<std::size_t>(byte(at + 1)) << 8);
            at += 2;
            // substr stops at the end of the message, and the offset moves on by what was really
            // taken, so it never passes the end.
            text = std::string(message.substr(at, length));
            at += text.size();
        }
    }
    return p;
}

}  // namespace pekemaru::classroom

/*
 * Turns one message from the page or the server into queued events or a request returned to the
 * caller. The type byte picks a reader, which checks the remaining bytes and then builds the
 * result. Typed text and keys go onto the caller's queue; a round's draw comes back in the result,
 * and the other requests are just a kind. An event is pushed only after its checks pass, so a
 * refused message leaves the queue as it was.
 */
#include "platform/web/page_input.h"

#include <string>

#include "platform/codepage/cp932.h"
#include "platform/web/protocol.h"

namespace pekemaru::platform {

namespace {

// Typed or composed text: code page 932 bytes of the characters it can hold.
PageInput readText(std::string_view utf8, std::deque<Event>& events) {
    PageInput input;
    // The limit counts UTF-8 bytes, not characters, and text over it is refused whole rather than
    // cut.
    if (utf8.empty() || utf8.size() > web::maxTextBytes) return input;
    std::string bytes;
    while (!utf8.empty()) {
        // A malformed sequence decodes to the replacement character, which the code page
        // cannot hold either.
        const Utf8Character next = utf8Decode(utf8);
        utf8.remove_prefix(static_cast<std::size_t>(next.length));
        const std::string encoded = encodeCp932(next.character);
        if (encoded.empty()) {
            // One character that cannot be held does not spoil the rest: of three with one such,
            // two are queued and `dropped` is 1.
            ++input.dropped;
            continue;
        }
        bytes += encoded;
    }
    if (bytes.empty()) {
        input.kind = input.dropped > 0 ? PageInput::Kind::Dropped : PageInput::Kind::Ignored;
        return input;
    }
    Event event;
    event.kind = EventKind::Characters;
    event.bytes = std::move(bytes);
    events.push_back(std::move(event));
    input.kind = PageInput::Kind::Events;
    return input;
}

PageInput readKey(std::string_view contents, std::deque<Event>& events) {
    if (contents.size() < 2) return {};
    const auto key = static_cast<std::uint8_t>(contents[0]);
    if (key > static_cast<std::uint8_t>(web::NamedKey::F12)) return {};
    Event event;
    event.kind = EventKind::KeyDown;
    // The number carries over unchanged, so NamedKey and Key must number their keys alike.
    event.key = static_cast<Key>(key);
    // Only bit 0 of the second byte is read.
    event.shift = (static_cast<std::uint8_t>(contents[1]) & 1) != 0;
    events.push_back(std::move(event));
    return {PageInput::Kind::Events, 0, std::nullopt};
}

// Generator state u32, then the clock "HH:MM:SS".
PageInput readRoundStart(std::string_view contents) {
    // Four bytes of state and eight of clock; further bytes are ignored.
    if (contents.size() < 12) return {};
    RoundDraw draw;
    // Little-endian, so the highest byte goes in first: bytes 01 02 00 00 give 0x0201, or 513.
    for (int i = 3; i >= 0; --i)
        draw.generatorState = (draw.generatorState << 8) |
                              static_cast<std::uint8_t>(contents[static_cast<std::size_t>(i)]);
    const std::string_view clock = contents.substr(4, 8);
    int parts[3] = {};
    for (int p = 0; p < 3; ++p) {
        const char tens = clock[static_cast<std::size_t>(3 * p)];
        const char ones = clock[static_cast<std::size_t>(3 * p + 1)];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return {};
        // Colons stand at 2 and 5; after the seconds, index 8 would be past the end.
        if (p < 2 && clock[static_cast<std::size_t>(3 * p + 2)] != ':') return {};
        parts[p] = 10 * (tens - '0') + (ones - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return {};
    draw.clock = {parts[0], parts[1], parts[2]};
    PageInput input;
    input.kind = PageInput::Kind::RoundStart;
    input.round = draw;
    return input;
}

}  // namespace

PageInput readPageMessage(std::string_view message, std::deque<Event>& events) {
    if (message.empty()) return {};
    // Plain char may be signed, and a type of 0x80 or more would then match no case.
    const auto type = static_cast<std::uint8_t>(message[0]);
    const std::string_view contents = message.substr(1);
    switch (type) {
        case static_cast<std::uint8_t>(web::InputMessage::Characters):
        case static_cast<std::uint8_t>(web::InputMessage::Composed):
            return readText(contents, events);
        case static_cast<std::uint8_t>(web::InputMessage::Key):
            return readKey(contents, events);
        case static_cast<std::uint8_t>(web::PageMessage::Size):
            // The size is checked for length only; its values are not passed on.
            if (contents.size() < 6) return {};
            return {PageInput::Kind::Size, 0, std::nullopt};
        case static_cast<std::uint8_t>(web::ControlMessage::Resend):
            return {PageInput::Kind::Resend, 0, std::nullopt};
        case static_cast<std::uint8_t>(web::ControlMessage::PageGone):
            return {PageInput::Kind::PageGone, 0, std::nullopt};
        case static_cast<std::uint8_t>(web::ControlMessage::RoundStart):
            return readRoundStart(contents);
        default:
            return {};
    }
}

}  // namespace pekemaru::platform

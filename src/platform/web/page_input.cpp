/*
 * Turns one message from the page or the server into events on the caller's queue, or into a kind
 * for the caller to act on. readPageMessage strips the type byte and passes text to readText and
 * named keys to readKey; the other known types queue nothing. No state is kept between calls, so a
 * UTF-8 character split over two messages is not joined.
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
    if (utf8.empty() || utf8.size() > web::maxTextBytes) return input;
    std::string bytes;
    while (!utf8.empty()) {
        // A malformed sequence decodes to the replacement character, which the code page
        // cannot hold either.
        const Utf8Character next = utf8Decode(utf8);
        // The loop relies on a length of at least 1 and no more than what is left, for malformed
        // input too.
        utf8.remove_prefix(static_cast<std::size_t>(next.length));
        const std::string encoded = encodeCp932(next.character);
        if (encoded.empty()) {
            ++input.dropped;
            continue;
        }
        bytes += encoded;
    }
    // Partly encodable text still counts as Events: of three characters with one unencodable, two
    // are queued in a single event and dropped is 1.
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
    // Values 0 to 20 pass and are cast directly, so Key must number these keys as web::NamedKey
    // does.
    if (key > static_cast<std::uint8_t>(web::NamedKey::F12)) return {};
    Event event;
    event.kind = EventKind::KeyDown;
    event.key = static_cast<Key>(key);
    event.shift = (static_cast<std::uint8_t>(contents[1]) & 1) != 0;
    events.push_back(std::move(event));
    return {PageInput::Kind::Events, 0};
}

}  // namespace

PageInput readPageMessage(std::string_view message, std::deque<Event>& events) {
    if (message.empty()) return {};
    const auto type = static_cast<std::uint8_t>(message[0]);
    const std::string_view contents = message.substr(1);
    switch (type) {
        case static_cast<std::uint8_t>(web::InputMessage::Characters):
        case static_cast<std::uint8_t>(web::InputMessage::Composed):
            return readText(contents, events);
        case static_cast<std::uint8_t>(web::InputMessage::Key):
            return readKey(contents, events);
        case static_cast<std::uint8_t>(web::PageMessage::Size):
            // Three u16 fields make 6 bytes; their values are not passed on.
            if (contents.size() < 6) return {};
            return {PageInput::Kind::Size, 0};
        case static_cast<std::uint8_t>(web::ControlMessage::Resend):
            return {PageInput::Kind::Resend, 0};
        case static_cast<std::uint8_t>(web::ControlMessage::PageGone):
            return {PageInput::Kind::PageGone, 0};
        default:
            return {};
    }
}

}  // namespace pekemaru::platform

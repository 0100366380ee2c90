#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/event.h"
#include "platform/platform.h"

namespace pekemaru::platform {

// What one message from the page or the server asks of the game.
struct PageInput {
    enum class Kind {
        Ignored,  // unknown, too short, too long or not well formed: nothing happens
        Events,   // events were queued (keys, characters, composed text)
        Dropped,  // text whose characters code page 932 cannot hold, all dropped
        Size,     // the page's size (the grid does not change with it)
        Resend,   // the whole screen is to be sent again
        PageGone,
        RoundStart,  // the draw of a classroom's round, in `round`
    };
    Kind kind = Kind::Ignored;
    int dropped = 0;  // characters dropped because code page 932 cannot hold them
    std::optional<RoundDraw> round;
};

// Reads one message (type byte first) and queues the events it gives onto `events`.
// Never trusts the message: its size and every field are checked.
PageInput readPageMessage(std::string_view message, std::deque<Event>& events);

}  // namespace pekemaru::platform

#pragma once

#include <chrono>
#include <map>
#include <memory>

#include "classroom/game_session.h"

namespace pekemaru::classroom {

// How long a page may take to answer the server's first ping before its game no longer
// keeps a place in a full room.
inline constexpr auto answerGrace = std::chrono::seconds(2);

// When the room is full, the game that gives its place to a newcomer: the one held longest
// for a page that went away, or else the oldest whose page never showed it reads (opened
// and left unread, as no browser does). Nullptr when every game is being played.
std::shared_ptr<GameSession> gameToMakeRoom(
    const std::map<int, std::shared_ptr<GameSession>>& sessions,
    std::chrono::steady_clock::time_point now);

}  // namespace pekemaru::classroom

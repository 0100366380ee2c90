/*
 * Chooses which game gives up its place in a full room, in one pass that tracks the oldest held
 * and the oldest unanswered game apart, so that a held one wins whatever their ages.
 */
#include "classroom/room_space.h"

namespace pekemaru::classroom {

std::shared_ptr<GameSession> gameToMakeRoom(
    const std::map<int, std::shared_ptr<GameSession>>& sessions,
    std::chrono::steady_clock::time_point now) {
    std::shared_ptr<GameSession> held;
    std::shared_ptr<GameSession> silent;
    for (const auto& [number, session] : sessions) {
        if (session->state() == GameSession::State::Held) {
            // On equal times the game met first stays, which is the one with the lower number.
            if (!held || session->since() < held->since()) held = session;
        } else if (session->state() == GameSession::State::Playing && !session->pageAnswered() &&
                   now - session->since() >= answerGrace) {
            if (!silent || session->since() < silent->since()) silent = session;
        }
    }
    return held ? held : silent;
}

}  // namespace pekemaru::classroom

// A stand-in for the game in the classroom's tests: it speaks the carrier on the
// descriptor given by --web-fd=N and answers in ways the tests can see. The protocol's
// numbers come from its table; the answers below are the stand-in's own types, in the
// game -> page range so that the server relays them (classroom_support.py names them).
//   start:            Screen "ready PID UID FOLDER"
//   input messages:   echoed as 0x1E + the message; the texts below do more:
//                     "exit" ends it, "crash" aborts it, "big" sends a message of the
//                     largest size, "spam N" sends N messages of type 0x1A, "stop"
//                     stops it (SIGSTOP), "lock" takes the play folder's lock and keeps
//                     it, "deaf" reads nothing more
//   page messages:    0x1C + the message
//   Resend:           answered 0x1D "redraw"
//   PageGone:         answered 0x1B "page gone"
//   RoundStart:       answered 0x19 "round STATE CLOCK", then a game of that draw
//   end of socket:    exits 0
// Besides, it plays a short game as the real one does and tells the server where it is in
// Progress messages laid out as the game's: any key on the title starts a game
// (its draw from its process id), keys 1..5 answer its 15 questions (the right choice and
// the texts follow from the draw), then the bonus, the results, the name prompt (a line
// ended by Enter, answered 0x18 "name NAME"), the ranking and the credits, and the title.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/web/protocol.h"

namespace {

namespace web = pekemaru::web;

// The stand-in's answers.
constexpr unsigned char nameSeen = 0x18;
constexpr unsigned char roundSeen = 0x19;
constexpr unsigned char spammed = 0x1A;
constexpr unsigned char pageGoneSeen = 0x1B;
constexpr unsigned char pageMessageSeen = 0x1C;
constexpr unsigned char redrawSeen = 0x1D;
constexpr unsigned char inputSeen = 0x1E;
constexpr unsigned char largest = 0x1F;

constexpr auto lineInput = static_cast<unsigned char>(web::GameMessage::LineInput);

int channel = -1;

void say(unsigned char type, const std::string& text) {
    std::string message(1, static_cast<char>(type));
    message += text;
    if (::send(channel, message.data(), message.size(), MSG_NOSIGNAL) < 0) std::_Exit(0);
}

enum Screen : unsigned char {
    Opening = 1,
    Title = 2,
    Question = 3,
    Feedback = 4,
    Bonus = 5,
    Results = 6,
    NamePrompt = 7,
    Ranking = 8,
    Credits = 10,
};

struct Game {
    Screen screen = Opening;
    std::uint32_t draw = 0;
    int question = 0;
    int given = 0;
    int outcome = 0;
    int correct = 0;
    int multiplier = 0;
    std::int32_t score = 0;
    std::int32_t streakBonus = 0;
    std::int32_t finalScore = 0;
    std::string line;
};

Game game;

int rightChoice(int question) {
    return static_cast<int>((game.draw / 7 + static_cast<std::uint32_t>(question) * 3) % 5) + 1;
}

void put32(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((bits >> (8 * k)) & 0xFF);
}

void putText(std::string& out, const std::string& text) {
    out += static_cast<char>(text.size() & 0xFF);
    out += static_cast<char>(text.size() >> 8);
    out += text;
}

void tell(Screen screen) {
    game.screen = screen;
    const int asked = game.question;
    std::string p;
    p += static_cast<char>(screen);
    p += static_cast<char>(asked);
    p += static_cast<char>(screen == Feedback ? game.given : 0);
    p += static_cast<char>(screen == Feedback ? game.outcome : 0);
    p += static_cast<char>(screen == Question || screen == Feedback ? rightChoice(asked) : 0);
    p += static_cast<char>(game.correct);
    p += static_cast<char>(game.question ? game.correct * 100 / 15 : 0);
    p += static_cast<char>(game.multiplier);
    put32(p, game.score);
    put32(p, game.streakBonus);
    put32(p, game.finalScore);
    if (screen == Question) {
        const std::string draw = std::to_string(game.draw);
        putText(p, "問" + std::to_string(asked) + " 引き" + draw);
        for (int c = 1; c <= 5; ++c)
            putText(p, "選択" + std::to_string(c) + "-" + draw + "-" + std::to_string(asked));
    }
    say(static_cast<unsigned char>(web::ProgressMessage::Progress), p);
}

void beginGame(std::uint32_t draw) {
    game = Game{};
    game.draw = draw;
    game.question = 1;
    tell(Question);
}

void answer(int key) {
    game.given = key;
    game.outcome = key == rightChoice(game.question) ? 1 : 2;
    if (game.outcome == 1) {
        ++game.correct;
        game.score += 10;
        game.streakBonus += 10;
    }
    tell(Feedback);
    if (game.question < 15) {
        ++game.question;
        tell(Question);
        return;
    }
    game.multiplier = 2;
    tell(Bonus);
    game.finalScore = (game.score + game.streakBonus) * game.multiplier;
    tell(Results);
    say(lineInput, std::string(1, '\1'));
    tell(NamePrompt);
}

// What a key does to the game, besides its echo.
void play(unsigned char type, const std::string& text) {
    if (type != static_cast<unsigned char>(web::InputMessage::Characters) &&
        type != static_cast<unsigned char>(web::InputMessage::Composed)) {
        if (game.screen == Title) beginGame(static_cast<std::uint32_t>(::getpid()));
        return;
    }
    for (const char c : text) {
        switch (game.screen) {
            case Title:
                beginGame(static_cast<std::uint32_t>(::getpid()));
                return;
            case Question:
                if (c >= '1' && c <= '5') answer(c - '0');
                break;
            case NamePrompt:
                if (c == '\r') {
                    say(nameSeen, "name " + game.line);
                    say(lineInput, std::string(1, '\0'));
                    tell(Ranking);
                    return;
                }
                game.line += c;
                break;
            case Ranking:
                tell(Credits);
                tell(Opening);
                tell(Title);
                return;
            default:
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--web-fd=", 0) == 0) {
            channel = std::atoi(argument.c_str() + 9);
        } else {
            folder = argument;
        }
    }
    if (channel < 0) return 2;
    say(static_cast<unsigned char>(web::GameMessage::Screen),
        "ready " + std::to_string(::getpid()) + " " + std::to_string(::getuid()) + " " + folder);
    tell(Opening);
    tell(Title);
    std::vector<char> buffer(70000);
    for (;;) {
        const ssize_t got = ::recv(channel, buffer.data(), buffer.size(), 0);
        if (got <= 0) return 0;
        const std::string message(buffer.data(), static_cast<std::size_t>(got));
        const auto type = static_cast<unsigned char>(message[0]);
        const std::string text = message.substr(1);
        if (type >= web::firstInputType && type <= web::lastInputType) {
            if (text == "exit") return 0;
            if (text == "crash") std::abort();
            if (text == "stop") ::raise(SIGSTOP);
            if (text == "lock") ::flock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY), LOCK_EX);
            if (text == "deaf") {
                for (;;)
                    ::pause();
            }
            if (text == "big") {
                say(largest, std::string(web::maxMessageBytes - 1, 'b'));
            } else if (text.rfind("spam ", 0) == 0) {
                const int count = std::atoi(text.c_str() + 5);
                for (int k = 0; k < count; ++k)
                    say(spammed, std::to_string(k));
            } else {
                say(inputSeen, message);
            }
            play(type, text);
        } else if (type >= web::firstPageType && type <= web::lastPageType) {
            say(pageMessageSeen, message);
        } else if (type == static_cast<unsigned char>(web::ControlMessage::Resend)) {
            say(redrawSeen, "redraw");
        } else if (type == static_cast<unsigned char>(web::ControlMessage::PageGone)) {
            say(pageGoneSeen, "page gone");
        } else if (type == static_cast<unsigned char>(web::ControlMessage::RoundStart) &&
                   message.size() >= 13) {
            std::uint32_t state = 0;
            for (int k = 3; k >= 0; --k)
                state = (state << 8) |
                        static_cast<unsigned char>(message[1 + static_cast<std::size_t>(k)]);
            const std::string clock = message.substr(5, 8);
            say(roundSeen, "round " + std::to_string(state) + " " + clock);
            if (game.screen == Title) {
                // The same draw for every game given the same state and clock.
                std::uint32_t draw = state;
                for (const char c : clock)
                    draw = draw * 31 + static_cast<unsigned char>(c);
                beginGame(draw);
            }
        }
    }
}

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
//   end of socket:    exits 0
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/web/protocol.h"

namespace {

namespace web = pekemaru::web;

// The stand-in's answers.
constexpr unsigned char spammed = 0x1A;
constexpr unsigned char pageGoneSeen = 0x1B;
constexpr unsigned char pageMessageSeen = 0x1C;
constexpr unsigned char redrawSeen = 0x1D;
constexpr unsigned char inputSeen = 0x1E;
constexpr unsigned char largest = 0x1F;

int channel = -1;

void say(unsigned char type, const std::string& text) {
    std::string message(1, static_cast<char>(type));
    message += text;
    if (::send(channel, message.data(), message.size(), MSG_NOSIGNAL) < 0) std::_Exit(0);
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
        } else if (type >= web::firstPageType && type <= web::lastPageType) {
            say(pageMessageSeen, message);
        } else if (type == static_cast<unsigned char>(web::ControlMessage::Resend)) {
            say(redrawSeen, "redraw");
        } else if (type == static_cast<unsigned char>(web::ControlMessage::PageGone)) {
            say(pageGoneSeen, "page gone");
        }
    }
}

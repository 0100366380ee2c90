// A stand-in for the game in the classroom's tests: it speaks the carrier on the
// descriptor given by --web-fd=N and answers in ways the tests can see.
//   start:            0x01 "ready PID UID FOLDER"
//   input 0x40..0x4F: echoed as 0x3E + the message; the texts below do more:
//                     "exit" ends it, "crash" aborts it, "big" sends a message of the
//                     largest size, "spam N" sends N messages, "stop" stops it
//                     (SIGSTOP), "lock" takes the play folder's lock and keeps it,
//                     "deaf" reads nothing more
//   0x50..0x5F:       0x3C + the message
//   0x60:             0x3D "redraw"
//   0x61:             0x3B "page gone"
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

namespace {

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
    say(0x01,
        "ready " + std::to_string(::getpid()) + " " + std::to_string(::getuid()) + " " + folder);
    std::vector<char> buffer(70000);
    for (;;) {
        const ssize_t got = ::recv(channel, buffer.data(), buffer.size(), 0);
        if (got <= 0) return 0;
        const std::string message(buffer.data(), static_cast<std::size_t>(got));
        const auto type = static_cast<unsigned char>(message[0]);
        const std::string text = message.substr(1);
        if (type >= 0x40 && type <= 0x4F) {
            if (text == "exit") return 0;
            if (text == "crash") std::abort();
            if (text == "stop") ::raise(SIGSTOP);
            if (text == "lock") ::flock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY), LOCK_EX);
            if (text == "deaf") {
                for (;;)
                    ::pause();
            }
            if (text == "big") {
                say(0x3F, std::string(65535, 'b'));
            } else if (text.rfind("spam ", 0) == 0) {
                const int count = std::atoi(text.c_str() + 5);
                for (int k = 0; k < count; ++k)
                    say(0x3A, std::to_string(k));
            } else {
                say(0x3E, message);
            }
        } else if (type >= 0x50 && type <= 0x5F) {
            say(0x3C, message);
        } else if (type == 0x60) {
            say(0x3D, "redraw");
        } else if (type == 0x61) {
            say(0x3B, "page gone");
        }
    }
}

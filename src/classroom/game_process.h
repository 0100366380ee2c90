#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pekemaru::classroom {

// How every game of the classroom is started: all of it comes from the server's own
// command line and environment.
struct GameLaunch {
    std::string program;                   // the game's executable
    std::vector<std::string> arguments;    // after the program's name, the folder last
    std::vector<std::string> environment;  // NAME=VALUE
};

struct StartedGame {
    pid_t pid = -1;
    int socket = -1;      // the server's end of the game's socket pair
    std::string problem;  // why it could not be started; empty when it was
};

// Starts one game: a sequenced-packet socket pair, one end the child's descriptor 3, the
// other returned. The child has /dev/null as input and output, the server's standard
// error, its own process group (the terminal's Ctrl+C reaches the server, which ends the
// games in order), default signal dispositions and no other descriptor of the server.
StartedGame startGame(const GameLaunch& launch);

// The environment a game gets: a fixed PATH and the locale, time zone and sanitizer
// settings of the server's own environment.
std::vector<std::string> gameEnvironment();

}  // namespace pekemaru::classroom

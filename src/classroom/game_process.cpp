/*
 * Starts a game as a child process joined to the server by a socket pair that keeps message
 * boundaries. startGame() prepares the texts, forks, and returns the pid with the server's end, or
 * a problem text. The child runs becomeGame(), which arranges its descriptors and replaces itself
 * with the program.
 */
#include "classroom/game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "classroom/child_start.h"

namespace pekemaru::classroom {

namespace {

constexpr int gameDescriptor = 3;

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void becomeGame(int socket, int devNull, const char* program, char** argv,
                             char** envp) {
    resetForExec();
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand; a real dup2 makes a copy without it.
    if (socket == gameDescriptor) {
        ::fcntl(socket, F_SETFD, 0);
    } else if (::dup2(socket, gameDescriptor) != gameDescriptor) {
        ::_exit(127);
    }
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
    }
    ::close_range(gameDescriptor + 1, ~0U, 0);
    ::execve(program, argv, envp);
    ::_exit(127);
}

}  // namespace

StartedGame startGame(const GameLaunch& launch) {
    StartedGame started;
    int ends[2];
    // Close-on-exec keeps these ends out of other programs the server starts.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        started.problem = std::string("no socket pair for a game: ") + std::strerror(errno);
        return started;
    }
    // Everything the child needs is made before the fork: it may not allocate.
    std::vector<std::string> argvTexts{launch.program};
    argvTexts.insert(argvTexts.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> envTexts = launch.environment;
    // The texts are complete before their pointers are taken, and as locals they outlast the fork.
    std::vector<char*> argv = pointersTo(argvTexts);
    std::vector<char*> envp = pointersTo(envTexts);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t pid = ::fork();
    if (pid == 0) becomeGame(ends[1], devNull, launch.program.c_str(), argv.data(), envp.data());
    // Saved at once, since the closes below may change errno.
    const int forkError = errno;
    if (devNull >= 0) ::close(devNull);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        started.problem = std::string("cannot start a game: ") + std::strerror(forkError);
        return started;
    }
    started.pid = pid;
    started.socket = ends[0];
    return started;
}

std::vector<std::string> gameEnvironment() {
    std::vector<std::string> environment{"PATH=/usr/local/bin:/usr/bin:/bin"};
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "TZ",
                             "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        // An unset variable is left out; one set to nothing is passed on as NAME=.
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    return environment;
}

}  // namespace pekemaru::classroom

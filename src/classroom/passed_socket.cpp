/*
 * Decides from the environment whether descriptor 3 was meant for this process, clears those
 * variables either way, and returns the descriptor once it proves to be a listening socket.
 */
#include "classroom/passed_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pekemaru::classroom {

int takePassedSocket() {
    constexpr int first = 3;  // SD_LISTEN_FDS_START
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    const bool ours = pid && count && std::to_string(::getpid()) == pid && std::atoi(count) >= 1;
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (!ours) return -1;
    int listening = 0;
    socklen_t size = sizeof listening;
    // The call fails if descriptor 3 is closed or no socket; a socket that is not listening leaves
    // the value at 0.
    if (::getsockopt(first, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) {
        return -1;
    }
    ::fcntl(first, F_SETFD, FD_CLOEXEC);
    return first;
}

}  // namespace pekemaru::classroom

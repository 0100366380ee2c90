/*
 * Notes ending signals in a flag and wakes a blocking poll() through a pipe. The handler gets no
 * object, so its state is at file scope and only one TerminationRequests should live at a time: a
 * second would replace the descriptors and save this handler as the former one.
 */
#include "platform/web/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace pekemaru::platform {

namespace {

constexpr std::array<int, 3> endingSignals{SIGTERM, SIGHUP, SIGINT};

// What the handler touches: set up before it is installed.
int wakeRead = -1;
int wakeWrite = -1;
volatile sig_atomic_t requestedFlag = 0;
std::atomic<int> terminations{0};
struct sigaction previous[endingSignals.size()];

void onEndingSignal(int signal) {
    const int saved = errno;
    // fetch_add returns the old count: 0 for the first SIGTERM, 1 for the second. The raised
    // signal is delivered when the handler returns.
    if (signal == SIGTERM && terminations.fetch_add(1) > 0) {
        ::signal(SIGTERM, SIG_DFL);
        raise(SIGTERM);
    }
    requestedFlag = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakeWrite, &byte, 1);
    errno = saved;
}

}  // namespace

TerminationRequests::TerminationRequests() {
    int fds[2];
    // Non-blocking, so a full pipe cannot stall the handler and drain() ends once the pipe is
    // empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    requestedFlag = 0;
    terminations = 0;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked send or poll returns with EINTR
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        sigaction(endingSignals[i], &action, &previous[i]);
}

TerminationRequests::~TerminationRequests() {
    // Handlers go back first, so that none writes to a closed descriptor.
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        sigaction(endingSignals[i], &previous[i], nullptr);
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

bool TerminationRequests::requested() const {
    return requestedFlag != 0;
}

int TerminationRequests::wakeFd() const {
    return wakeRead;
}

void TerminationRequests::drain() {
    char buffer[64];
    while (wakeRead >= 0 && read(wakeRead, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace pekemaru::platform

/*
 * Builds the null-ended pointer arrays for exec and clears inherited signal state in the child.
 */
#include "classroom/child_start.h"

#include <signal.h>
#include <unistd.h>

namespace pekemaru::classroom {

// The pointers lead into `texts`, which must outlive them unchanged.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void resetForExec() {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP})
        ::signal(signal, SIG_DFL);
    ::setpgid(0, 0);
}

}  // namespace pekemaru::classroom

#pragma once

namespace pekemaru::platform {

// SIGTERM, SIGHUP and SIGINT, while an object lives, ask the program to end: they are
// noted and wake a blocking poll() through a pipe (wakeFd). A second SIGTERM ends the
// process at once. The signals' former handlers come back when the object goes.
class TerminationRequests {
  public:
    TerminationRequests();
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // Cheap: whether a request has come (a flag, no system call).
    bool requested() const;
    // Readable once a request has come.
    int wakeFd() const;
    // Empties the pipe, so that poll() blocks again.
    void drain();
};

}  // namespace pekemaru::platform

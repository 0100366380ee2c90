#pragma once

#include <memory>
#include <string>

namespace pekemaru::platform {

// Signals that concern the terminal, as the handlers noted them for the program's thread.
struct SignalNotes {
    bool hangup = false;     // SIGHUP: the terminal is gone
    bool terminate = false;  // SIGTERM: asked to end
    bool interrupt = false;  // SIGINT sent by another process (Ctrl+C itself arrives as a byte)
    bool resized = false;    // SIGWINCH
    bool resumed = false;    // continued after a stop (SIGTSTP, SIGSTOP): the screen is lost
};

// The terminal's raw mode and the program's screen, kept in force while the game runs and
// given back on every way out: the destructor, exit(), SIGTERM and SIGHUP (noted for the
// program, which ends normally), a second SIGTERM, and the signals of a crash (restored,
// then the signal goes on to the handler that was there before, or kills the process).
// SIGTSTP gives the terminal back, stops, and takes it again when continued.
//
// One object at a time per process: the signal handlers work on process-wide state.
class TerminalModes {
  public:
    // Puts the terminal on `inputFd` into raw mode (no echo, no line editing, no signals
    // from keys, no flow control, no output processing) and writes `enter` to `outputFd`;
    // `leave` is written when the terminal is given back. Raw mode is skipped when
    // `inputFd` is no terminal.
    TerminalModes(int inputFd, int outputFd, std::string enter, std::string leave);
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // Gives the terminal back (the modes from before, then `leave`); idempotent.
    void restore();
    // Takes it again after restore().
    void reenter();
    bool active() const;

    // A descriptor that becomes readable when a signal was noted (for poll).
    int wakeFd() const;
    // Cheap: whether a note waits (one load, no system call).
    bool signalsPending() const;
    // Cheap: whether a SIGTERM or SIGHUP waits to be taken.
    bool endRequested() const;
    // Takes the notes and empties the wake descriptor.
    SignalNotes takeSignals();
};

}  // namespace pekemaru::platform

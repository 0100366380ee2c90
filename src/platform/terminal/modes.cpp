#include "platform/terminal/modes.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pekemaru::platform {

namespace {

// Everything the signal handlers touch: plain data, filled before they are installed.
struct Shared {
    int inputFd = -1;
    int outputFd = -1;
    bool haveModes = false;
    termios saved{};
    termios raw{};
    std::array<char, 512> enter{};
    std::size_t enterLength = 0;
    std::array<char, 512> leave{};
    std::size_t leaveLength = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
    volatile sig_atomic_t wanted = 0;  // the program wants the terminal (not given back)
    volatile sig_atomic_t active = 0;  // raw mode and the screen are in force now
    std::atomic<unsigned> notes{0};
    std::atomic<int> terminations{0};
    bool installed = false;
};

Shared shared;

enum NoteBit : unsigned {
    hangupBit = 1,
    terminateBit = 2,
    interruptBit = 4,
    resizeBit = 8,
    resumeBit = 16,
};

constexpr std::array<int, 5> notedSignals{SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGCONT};
constexpr std::array<int, 10> crashSignals{SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT,
                                           SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

struct sigaction previousActions[NSIG];

// Async-signal-safe: write(2) and tcsetattr(3) only.
void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void giveBack(int when) {
    if (!shared.active) return;
    shared.active = 0;
    writeAll(shared.outputFd, shared.leave.data(), shared.leaveLength);
    if (shared.haveModes) tcsetattr(shared.inputFd, when, &shared.saved);
}

// `force` after a stop: whoever had the terminal meanwhile may have changed its modes.
void takeAgain(bool force) {
    if (!shared.wanted || (shared.active && !force)) return;
    if (shared.haveModes) tcsetattr(shared.inputFd, TCSANOW, &shared.raw);
    writeAll(shared.outputFd, shared.enter.data(), shared.enterLength);
    shared.active = 1;
}

void wake() {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(shared.wakeWrite, &byte, 1);
    errno = saved;
}

void note(unsigned bit) {
    shared.notes.fetch_or(bit);
    wake();
}

void onNotedSignal(int signal, siginfo_t*, void*) {
    const int saved = errno;
    switch (signal) {
        case SIGHUP:
            note(hangupBit);
            break;
        case SIGINT:
            note(interruptBit);
            break;
        case SIGWINCH:
            note(resizeBit);
            break;
        case SIGCONT:
            takeAgain(true);
            note(resumeBit);
            break;
        case SIGTERM:
            // The first asks the program to end; a second one ends it at once.
            if (shared.terminations.fetch_add(1) == 0) {
                note(terminateBit);
            } else {
                giveBack(TCSANOW);
                ::signal(SIGTERM, SIG_DFL);
                raise(SIGTERM);
            }
            break;
        default:
            break;
    }
    errno = saved;
}

void onStop(int, siginfo_t*, void*) {
    const int saved = errno;
    giveBack(TCSANOW);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here until continued
    struct sigaction again {};
    again.sa_sigaction = onStop;
    again.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    takeAgain(true);
    note(resumeBit);
    errno = saved;
}

void onCrash(int signal, siginfo_t* info, void*) {
    giveBack(TCSANOW);
    sigaction(signal, &previousActions[signal], nullptr);
    // A fault made by an instruction happens again on return and reaches the previous
    // handler with its own details; a sent signal is sent again.
    const bool fault = info != nullptr && info->si_code > 0 && signal != SIGABRT &&
                       signal != SIGQUIT && signal != SIGXCPU && signal != SIGXFSZ;
    if (fault) return;
    raise(signal);
    // The handler before ours came back: the terminal is given back, so the program must
    // not run on in it.
    _exit(128 + signal);
}

// A signal that was ignored when the program started stays ignored (nohup, a shell's
// background job): the one who started the program asked for that. Only the size and the
// continuation, which end nothing, are always taken.
void install(int signal, void (*handler)(int, siginfo_t*, void*)) {
    if (sigaction(signal, nullptr, &previousActions[signal]) == 0 &&
        previousActions[signal].sa_handler == SIG_IGN && signal != SIGWINCH && signal != SIGCONT) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &previousActions[signal]);
}

void uninstall(int signal) {
    sigaction(signal, &previousActions[signal], nullptr);
}

void restoreAtExit() {
    giveBack(TCSADRAIN);
}

void copyInto(std::array<char, 512>& target, std::size_t& length, const std::string& text) {
    length = text.size() < target.size() ? text.size() : target.size();
    std::memcpy(target.data(), text.data(), length);
}

}  // namespace

TerminalModes::TerminalModes(int inputFd, int outputFd, std::string enter, std::string leave) {
    shared.inputFd = inputFd;
    shared.outputFd = outputFd;
    copyInto(shared.enter, shared.enterLength, enter);
    copyInto(shared.leave, shared.leaveLength, leave);
    shared.haveModes = tcgetattr(inputFd, &shared.saved) == 0;
    if (shared.haveModes) {
        termios raw = shared.saved;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        shared.raw = raw;
    }
    shared.notes = 0;
    shared.terminations = 0;
    int pipeFds[2];
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0) {
        shared.wakeRead = pipeFds[0];
        shared.wakeWrite = pipeFds[1];
    }
    static const bool atExitRegistered = std::atexit(restoreAtExit) == 0;
    (void)atExitRegistered;
    for (int signal : notedSignals)
        install(signal, onNotedSignal);
    for (int signal : crashSignals)
        install(signal, onCrash);
    install(SIGTSTP, onStop);
    shared.installed = true;
    shared.wanted = 1;
    takeAgain(false);
}

TerminalModes::~TerminalModes() {
    restore();
    for (int signal : notedSignals)
        uninstall(signal);
    for (int signal : crashSignals)
        uninstall(signal);
    uninstall(SIGTSTP);
    shared.installed = false;
    close(shared.wakeRead);
    close(shared.wakeWrite);
    shared.wakeRead = shared.wakeWrite = -1;
}

void TerminalModes::restore() {
    shared.wanted = 0;
    giveBack(TCSADRAIN);
}

void TerminalModes::reenter() {
    shared.wanted = 1;
    takeAgain(false);
}

bool TerminalModes::active() const {
    return shared.active != 0;
}

int TerminalModes::wakeFd() const {
    return shared.wakeRead;
}

bool TerminalModes::signalsPending() const {
    return shared.notes.load(std::memory_order_relaxed) != 0;
}

bool TerminalModes::endRequested() const {
    return (shared.notes.load(std::memory_order_relaxed) & (hangupBit | terminateBit)) != 0;
}

SignalNotes TerminalModes::takeSignals() {
    char drain[64];
    while (read(shared.wakeRead, drain, sizeof drain) > 0) {
    }
    const unsigned bits = shared.notes.exchange(0);
    SignalNotes notes;
    notes.hangup = (bits & hangupBit) != 0;
    notes.terminate = (bits & terminateBit) != 0;
    notes.interrupt = (bits & interruptBit) != 0;
    notes.resized = (bits & resizeBit) != 0;
    notes.resumed = (bits & resumeBit) != 0;
    return notes;
}

}  // namespace pekemaru::platform

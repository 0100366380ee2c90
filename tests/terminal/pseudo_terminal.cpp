/*
 * Runs a program on a pseudo-terminal and keeps a picture of its screen, so that a test can type
 * keys and look at the result. The program's output reaches that picture only when pump, or the
 * last reads in waitForExit, take it from the master side, so a search of the screen sees just
 * what has been read so far. The waits fix a deadline on the steady clock and keep reading until
 * it passes. Once a wait has collected the program's end, exited_ tells the destructor that the
 * process id is no longer the program's.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace pekemaru::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit: a deadline 3 ms past gives 0,
// not -3.
int millisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void setSize(int fd, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(fd, TIOCSWINSZ, &size);
}

}  // namespace

PseudoTerminal::PseudoTerminal(int columns, int rows) {
    // O_NOCTTY keeps this from becoming the test's own controlling terminal, and O_CLOEXEC keeps
    // the descriptor out of the program after execve.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    slaveName_ = ptsname(master_);
    // While the test holds this side open, the master does not report a hang-up just because no
    // program has the terminal open.
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw std::runtime_error("cannot open " + slaveName_);
    setSize(master_, columns, rows);
}

PseudoTerminal::~PseudoTerminal() {
    closeSlave();
    closeMaster();
}

void PseudoTerminal::resize(int columns, int rows) {
    setSize(master_, columns, rows);
}

// A write may take only part of the bytes, so the loop goes on with the rest. An error other than
// an interrupted call drops what is left without a report.
void PseudoTerminal::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// An empty result stands for a timeout, a hang-up or an error alike. One call returns at most
// 65536 bytes, so a character or escape sequence may be split between two calls.
std::string PseudoTerminal::read(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0 || (fd.revents & POLLIN) == 0) return {};
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string{};
}

// Uses the master once closeSlave has run.
termios PseudoTerminal::modes() const {
    termios modes{};
    tcgetattr(slave_ >= 0 ? slave_ : master_, &modes);
    return modes;
}

void PseudoTerminal::closeSlave() {
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
}

// Closing the master hangs up the terminal: the program, as leader of the session on it, gets
// SIGHUP.
void PseudoTerminal::closeMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

ProgramOnTerminal::ProgramOnTerminal(std::vector<std::string> arguments,
                                     std::vector<std::string> environment,
                                     const std::string& directory, int columns, int rows)
    : terminal_(columns, rows), screen_(columns, rows, 1) {
    // Taken before the fork, so that the program cannot have changed them yet.
    modesBefore_ = terminal_.modes();
    // Both arrays point into the by-value parameters and end in a null pointer, as execve
    // requires. They are built before the fork, so the child need not allocate memory for them.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string slaveName = terminal_.slaveName();
    pid_ = fork();
    if (pid_ == 0) {
        // A session of its own with the pseudo-terminal as its controlling terminal, so
        // that it gets the terminal's signals (hang-up, job control) as a login would.
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        // Signals that the test ignores would stay ignored across execve, and so would its blocked
        // ones, which the empty mask below clears.
        for (int s = 1; s < NSIG; ++s)
            signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(directory.c_str()) != 0) _exit(126);
        // There is no PATH search: the first argument must be a path, and a relative one counts
        // from the new directory. _exit leaves out the exit handlers and output buffers copied
        // from the test.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

ProgramOnTerminal::~ProgramOnTerminal() {
    // The check for a positive id matters, since kill with -1 would signal every process it may
    // reach.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ProgramOnTerminal::pump(int timeoutMs) {
    const std::string output = terminal_.read(timeoutMs);
    screen_.feed(output);
}

int ProgramOnTerminal::rowShowing(std::string_view utf8) const {
    for (int r = 0; r < 24; ++r) {
        if (screen_.rowText(r).find(utf8) != std::string::npos) return r;
    }
    return -1;
}

bool ProgramOnTerminal::waitFor(std::string_view utf8, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The screen is looked at before the clock, so text already there succeeds even with a timeout
    // of 0.
    while (rowShowing(utf8) < 0) {
        if (Clock::now() >= end) return false;
        pump(millisecondsLeft(end));
    }
    return true;
}

// Types the key again after each half second in which the text stays: 3 attempts take about 1.5 s.
// The program may therefore get the key several times.
bool ProgramOnTerminal::typeUntilGone(std::string_view key, std::string_view utf8, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        type(key);
        const auto end = Clock::now() + std::chrono::milliseconds(500);
        while (Clock::now() < end) {
            pump(millisecondsLeft(end));
            if (rowShowing(utf8) < 0) return true;
        }
    }
    return false;
}

// Returns the raw wait status, not the exit code: a program that exits with 3 gives 768, to be
// read with WEXITSTATUS. A timeout gives -1.
int ProgramOnTerminal::waitForExit(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            if (process >= 0) close(process);
            // What it wrote last, its goodbye to the terminal included.
            for (std::string rest = terminal_.read(0); !rest.empty(); rest = terminal_.read(0)) {
                screen_.feed(rest);
            }
            return status;
        }
        if (Clock::now() >= end) {
            if (process >= 0) close(process);
            return -1;
        }
        // Reading keeps the program from blocking on a full terminal; the process
        // descriptor becomes readable when it ends.
        pollfd fds[2] = {{process, POLLIN, 0}, {terminal_.master(), POLLIN, 0}};
        poll(fds, terminal_.master() >= 0 ? 2 : 1, millisecondsLeft(end));
        if ((fds[1].revents & POLLIN) != 0) pump(0);
    }
}

// A stop does not make the master readable, so the reads are cut into slices of at most 50 ms,
// with waitpid asked between them.
bool ProgramOnTerminal::waitForStop(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (done == pid_ && WIFSTOPPED(status)) return true;
        if (done == pid_) {
            exited_ = true;
            return false;
        }
        if (Clock::now() >= end) return false;
        pump(std::min(50, millisecondsLeft(end)));
    }
}

// Compares field by field; line speeds are left out.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace pekemaru::testing

/*
 * Runs a program as the foreground job of a pseudo-terminal, so that a test can type to it, read
 * what it shows and learn when it stops or ends. Two forks lie between test and program: the first
 * child leads a session on the slave side, the second becomes the program, and the leader sends
 * fixed-size reports back through a pipe. While the test waits for a report or for text, it also
 * drains the master side into the emulated screen, which keeps the program from blocking on a full
 * terminal. Searches look at that screen, so they see only output already read.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/time_scale.h"

namespace pekemaru::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever": a deadline passed 5 ms
// ago gives 0, not -5.
int millisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void setSize(int fd, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // The size belongs to the pair, so setting it on the master shows on the slave; a changed size
    // also sends SIGWINCH to the foreground process group.
    ioctl(fd, TIOCSWINSZ, &size);
}

}  // namespace

PseudoTerminal::PseudoTerminal(int columns, int rows) {
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of the programs started later.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave cannot be opened before grantpt and unlockpt have succeeded.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    slaveName_ = ptsname(master_);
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

void PseudoTerminal::type(std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes, so the loop goes on with the rest. It can block
        // when the program does not read; typeWhileReading is for input of that size.
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string PseudoTerminal::read(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    // A bare hang-up or error also makes poll return 1, so POLLIN is checked as well; these cases
    // give an empty string, just like a timeout.
    if (poll(&fd, 1, timeoutMs) <= 0 || (fd.revents & POLLIN) == 0) return {};
    char buffer[65536];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string{};
}

termios PseudoTerminal::modes() const {
    termios modes{};
    tcgetattr(slave_ >= 0 ? slave_ : master_, &modes);
    return modes;
}

void PseudoTerminal::closeSlave() {
    if (slave_ >= 0) close(slave_);
    // The -1 makes a second close, such as the destructor's, do nothing; the old number may by
    // then belong to another file.
    slave_ = -1;
}

void PseudoTerminal::closeMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

namespace {

using Report = ProgramOnTerminal::Report;

void send(int fd, Report report) {
    // A Report is far smaller than PIPE_BUF, so it enters the pipe in one piece and nextReport can
    // take it with a single read.
    [[maybe_unused]] const ssize_t n = write(fd, &report, sizeof report);
}

// Runs in the child: a session of its own on the terminal, like a login shell, that starts
// the program as a job in the foreground (so that the program gets the terminal's signals,
// hang-up and job control, as under a shell) and reports on it.
[[noreturn]] void runJob(PseudoTerminal& terminal, char** argv, char** envp,
                         const std::string& directory, const std::string& errorsTo, int reports,
                         const std::vector<int>& ignored) {
    // The test's own ends of the terminal stay with the test: a hang-up must be one.
    const std::string slaveName = terminal.slaveName();
    close(terminal.master());
    close(terminal.slave());
    // TIOCSCTTY works only for a session leader without a controlling terminal, so setsid comes
    // first.
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);
    ioctl(slave, TIOCSCTTY, 0);
    // The leader has to survive a hang-up to report how the program ended, and SIGTTOU would stop
    // it if it changed the terminal from the background.
    signal(SIGHUP, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        if (!errorsTo.empty()) {
            // Opened before chdir, so a relative path starts from the test's directory, not the
            // program's.
            const int errors = open(errorsTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (errors < 0) _exit(126);
            dup2(errors, 2);
            close(errors);
        }
        close(reports);
        // Ignored signals stay ignored across execve, as does the blocked mask. Without this reset
        // the program would inherit the leader's ignored SIGHUP and SIGTTOU; only the caller's
        // choice is put back.
        for (int s = 1; s < NSIG; ++s)
            signal(s, SIG_DFL);
        for (int s : ignored)
            signal(s, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(argv[0], argv, envp);
        // Reached only when execve fails. The test then sees wait status 32512, which is exit code
        // 127 shifted left by eight bits.
        _exit(127);
    }
    // Parent and child both set the group, since either may run first: it must exist before
    // tcsetpgrp here and before the program starts there.
    setpgid(job, job);
    tcsetpgrp(slave, job);
    send(reports, {0, job});
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) != job) continue;
        if (WIFSTOPPED(status)) {
            send(reports, {1, 0});
        } else {
            send(reports, {2, status});
            // _exit skips the exit handlers copied from the test process; it also closes the last
            // write end of the pipe, which the test sees as end of file.
            _exit(0);
        }
    }
}

}  // namespace

ProgramOnTerminal::ProgramOnTerminal(std::vector<std::string> arguments,
                                     std::vector<std::string> environment,
                                     const std::string& directory, int columns, int rows,
                                     const std::string& errorsTo, std::vector<int> ignored)
    : terminal_(columns, rows), screen_(columns, rows, 1) {
    modesBefore_ = terminal_.modes();
    // The pointers refer to the strings of the by-value parameters, which fork copies along with
    // the rest of the memory, so they stay valid up to execve.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int reports[2];
    if (pipe2(reports, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    leader_ = fork();
    if (leader_ == 0) {
        close(reports[0]);
        runJob(terminal_, argv.data(), envp.data(), directory, errorsTo, reports[1], ignored);
    }
    // With this copy open, the pipe would never report its end after the leader is gone.
    close(reports[1]);
    reports_ = reports[0];
    Report first;
    if (nextReport(first, 20000) && first.kind == 0) pid_ = first.value;
}

ProgramOnTerminal::~ProgramOnTerminal() {
    // The leader exits only after the program has ended, so the kill must come before the waitpid
    // or that could block forever. SIGKILL also ends a stopped program. The pipe is closed last,
    // so the leader's final report still has a reader.
    if (pid_ > 0 && !exited_) kill(pid_, SIGKILL);
    if (leader_ > 0) waitpid(leader_, nullptr, 0);
    if (reports_ >= 0) close(reports_);
}

bool ProgramOnTerminal::nextReport(Report& report, int timeoutMs) {
    // A fixed deadline, so that a program writing without pause cannot stretch the wait.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The terminal is read meanwhile, so that the program never blocks on a full one.
        pollfd fds[2] = {{reports_, POLLIN, 0}, {terminal_.master(), POLLIN, 0}};
        const nfds_t count = terminal_.master() >= 0 ? 2 : 1;
        if (poll(fds, count, millisecondsLeft(end)) <= 0) return false;
        if (count == 2 && (fds[1].revents & POLLIN) != 0) pump(0);
        if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            // When the leader has gone, read returns 0 instead of a full Report, and the result is
            // false.
            return ::read(reports_, &report, sizeof report) == static_cast<ssize_t>(sizeof report);
        }
    }
}

// Takes one read of at most 65536 bytes, so callers loop when they need more; bells, screen and
// raw output advance together.
void ProgramOnTerminal::pump(int timeoutMs) {
    const std::string output = terminal_.read(timeoutMs);
    bells_ += static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
    screen_.feed(output);
    output_ += output;
}

bool ProgramOnTerminal::waitUntilTypedIsRead(int timeoutMs) {
    const auto end = Clock::now() + scaled(std::chrono::milliseconds(timeoutMs));
    for (;;) {
        // What is typed reaches the program's side of the terminal a moment after the
        // write, and FIONREAD does not count it meanwhile; a poll of that side waits until
        // it has arrived.
        pollfd arrived{terminal_.slave(), POLLIN, 0};
        poll(&arrived, 1, 0);
        int unread = 0;
        if (ioctl(terminal_.slave(), FIONREAD, &unread) != 0 || unread == 0) return true;
        if (Clock::now() >= end) return false;
        // Input being consumed wakes nothing on the master side, so the unread count is looked at
        // again at least every 10 ms or so.
        pump(std::min(10, millisecondsLeft(end)));
    }
}

void ProgramOnTerminal::typeWhileReading(std::string_view bytes) {
    const int master = terminal_.master();
    const int flags = fcntl(master, F_GETFL);
    // Non-blocking, so that a write takes what fits and returns; a blocking one could wait for a
    // program that is itself waiting for its output to be read. The old flags are restored at the
    // end.
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    while (!bytes.empty()) {
        pollfd fd{master, POLLIN | POLLOUT, 0};
        if (poll(&fd, 1, 20000) <= 0) break;
        if ((fd.revents & POLLIN) != 0) pump(0);
        if ((fd.revents & POLLOUT) == 0) continue;
        const ssize_t n = ::write(master, bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
        if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    fcntl(master, F_SETFL, flags);
}

int ProgramOnTerminal::rowShowing(std::string_view utf8) const {
    for (int r = 0; r < 24; ++r) {
        if (screen_.rowText(r).find(utf8) != std::string::npos) return r;
    }
    return -1;
}

// The screen is checked before the clock, so text already showing succeeds even with a timeout of
// 0.
bool ProgramOnTerminal::waitFor(std::string_view utf8, int timeoutMs) {
    const auto end = Clock::now() + scaled(std::chrono::milliseconds(timeoutMs));
    while (rowShowing(utf8) < 0) {
        if (Clock::now() >= end) return false;
        pump(millisecondsLeft(end));
    }
    return true;
}

int ProgramOnTerminal::typeUntilGone(std::string_view key, std::string_view utf8, int attempts) {
    for (int typed = 1; typed <= attempts; ++typed) {
        type(key);
        // Each try gets three seconds, so ten tries take about 30 s before the result is 0; text
        // gone after the second key gives 2.
        const auto end = Clock::now() + std::chrono::milliseconds(3000);
        while (Clock::now() < end) {
            pump(millisecondsLeft(end));
            if (rowShowing(utf8) < 0) return typed;
        }
    }
    return 0;
}

// Stop reports are skipped, and the timeout starts afresh for each report. The result is the raw
// wait status: exit code 3 comes back as 768.
int ProgramOnTerminal::waitForExit(int timeoutMs) {
    Report report;
    while (nextReport(report, scaledMs(timeoutMs))) {
        if (report.kind != 2) continue;
        exited_ = true;
        // What it wrote last, its goodbye to the terminal included.
        if (terminal_.master() >= 0) {
            for (std::string rest = terminal_.read(0); !rest.empty(); rest = terminal_.read(0)) {
                screen_.feed(rest);
                output_ += rest;
            }
        }
        return report.value;
    }
    return -1;
}

// An end report is used up here, so a later waitForExit finds only the closed pipe and returns -1.
bool ProgramOnTerminal::waitForStop(int timeoutMs) {
    Report report;
    while (nextReport(report, scaledMs(timeoutMs))) {
        if (report.kind == 1) return true;
        if (report.kind == 2) {
            exited_ = true;
            return false;
        }
    }
    return false;
}

bool sameModes(const termios& a, const termios& b) {
    // Compared field by field, because padding bytes in the structure could differ between equal
    // modes.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace pekemaru::testing

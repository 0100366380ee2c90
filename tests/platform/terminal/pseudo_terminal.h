#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "screen_emulator.h"

namespace pekemaru::testing {

// A pseudo-terminal pair for tests: the test holds the master side (it types and reads
// what is shown), the program the slave side.
class PseudoTerminal {
  public:
    PseudoTerminal(int columns, int rows);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slaveName() const { return slaveName_; }

    void resize(int columns, int rows);
    void type(std::string_view bytes);
    // What the program wrote, waiting up to `timeoutMs` for the first byte; empty on timeout.
    std::string read(int timeoutMs);
    // The terminal's modes as the program left them.
    termios modes() const;
    void closeSlave();
    void closeMaster();  // the terminal hangs up

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

// A program running with the pseudo-terminal as its controlling terminal, and what its
// screen shows, read through a ScreenEmulator.
class ProgramOnTerminal {
  public:
    // Standard error goes to the terminal too, or to the file `errorsTo` when one is named;
    // `ignored` are signals the program inherits as ignored, as from nohup or a shell.
    ProgramOnTerminal(std::vector<std::string> arguments, std::vector<std::string> environment,
                      const std::string& directory, int columns = 80, int rows = 24,
                      const std::string& errorsTo = {}, std::vector<int> ignored = {});
    ~ProgramOnTerminal();

    PseudoTerminal& terminal() { return terminal_; }
    ScreenEmulator& screen() { return screen_; }
    pid_t pid() const { return pid_; }
    // The modes of the terminal before the program started.
    const termios& modesBefore() const { return modesBefore_; }

    void type(std::string_view bytes) { terminal_.type(bytes); }
    // Types many bytes, reading the output meanwhile so that neither side blocks.
    void typeWhileReading(std::string_view bytes);
    // The alert bytes (BEL) the program has written so far.
    std::size_t bells() const { return bells_; }
    // Reads the program's output until `utf8` shows anywhere on the screen; false when it
    // has not shown after `timeoutMs`.
    bool waitFor(std::string_view utf8, int timeoutMs = 20000);
    // The first row showing `utf8`, or -1.
    int rowShowing(std::string_view utf8) const;
    // Reads the program's output until the program has read everything typed; false when
    // something is still unread after `timeoutMs`.
    bool waitUntilTypedIsRead(int timeoutMs = 20000);
    // Everything the program has written so far, as it came.
    const std::string& output() const { return output_; }
    // Types `key` until the screen no longer shows `utf8` (a key typed while the program
    // empties its key queue is lost, so it is typed again after a while); how many times
    // it was typed (those after the first may reach the next screen), 0 when the screen
    // still shows it after `attempts` tries.
    int typeUntilGone(std::string_view key, std::string_view utf8, int attempts = 10);

    // Reads (and shows) the output until the program ends; its wait status, or -1 when it
    // has not ended after `timeoutMs` (it is then killed).
    int waitForExit(int timeoutMs = 20000);
    // Waits until the program has stopped (job control); false after `timeoutMs`.
    bool waitForStop(int timeoutMs = 20000);

    // What the program's parent tells the test: the program's pid, a stop, the end.
    struct Report {
        int kind = 0;  // 0 pid, 1 stopped, 2 ended
        int value = 0;
    };

  private:
    void pump(int timeoutMs);
    bool nextReport(Report& report, int timeoutMs);

    PseudoTerminal terminal_;
    ScreenEmulator screen_;
    termios modesBefore_{};
    pid_t leader_ = -1;  // the session on the terminal that runs the program as a job
    pid_t pid_ = -1;
    int reports_ = -1;  // what the leader tells about the program
    bool exited_ = false;
    std::size_t bells_ = 0;
    std::string output_;
};

// Whether two sets of terminal modes are the same in every flag and control character.
bool sameModes(const termios& a, const termios& b);

}  // namespace pekemaru::testing

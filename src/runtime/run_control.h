#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/run_error.h"
#include "console/console.h"
#include "runtime/call_stack.h"
#include "runtime/error_trap.h"

namespace pekemaru {

// The source name shown in the error and break reports: 12 characters.
inline constexpr std::string_view sourceName = "PEKEWIN6.SRC";

// Statement stepping, line numbers, subroutine calls, the error trap, break and end of the
// game's routine. One per program, made by program start.
class RunControl {
  public:
    explicit RunControl(Console& console) : console_(console) {}
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // At the start of every statement: records the statement for the trap, dispatches every
    // waiting window event (a closed window ends the program, ProgramEnd) and acts on a
    // break request (BreakSignal). With no event waiting it costs a test of the console's
    // event flag and of its break flag, with no system call and no allocation.
    void step() {
        trap_.recordStatement();
        if (console_.eventWaiting()) [[unlikely]] {
            processEvents();
        } else if (--idleCountdown_ == 0) [[unlikely]] {
            idlePass();
        }
        if (console_.breakPending()) [[unlikely]]
            takeBreak();
    }

    // At the start of every numbered line, after step().
    void setLine(std::uint16_t line) { currentLine_ = line; }
    // A numbered line's first statement: step() then setLine(n).
    void line(std::uint16_t n) {
        step();
        setLine(n);
    }
    std::uint16_t currentLine() const { return currentLine_; }

    // ---- subroutine calls ----

    // A subroutine call: raises 32 when 128 calls are open (nothing is called), else opens a
    // frame holding the current line.
    void openCall();
    // The subroutine's return: raises 3 when no call is open; closes the most recent frame
    // and restores the line that was current at the call.
    void returnFromSubroutine();
    // openCall(), body(), returnFromSubroutine(). An exception out of the body (an error,
    // a jump expressed as an exception) leaves the frame open, as a jump out of a
    // subroutine does.
    template <class F>
    void callSubroutine(F&& body) {
        openCall();
        std::forward<F>(body)();
        returnFromSubroutine();
    }
    std::size_t openCalls() const { return calls_.depth(); }

    // ---- error trap ----

    ErrorTrap& trap() { return trap_; }
    const ErrorTrap& trap() const { return trap_; }

    // The decision at a guarded region's catch: true when the game's handler at
    // trap().trapTarget() is to run; false when the error must go on to the report (the
    // catch rethrows it).
    bool enterHandler(const RunError& error) { return trap_.enter(error, currentLine_); }

    // Runs `body` as a region guarded by the trap. Returns HandlerEntry::None when it ends
    // normally, or the handler to run when it raised an error that enters the handler; an
    // error that does not is rethrown towards the report.
    template <class F>
    HandlerEntry guard(F&& body) {
        try {
            std::forward<F>(body)();
            return HandlerEntry::None;
        } catch (const RunError& error) {
            if (!enterHandler(error)) throw;
            return trap_.trapTarget();
        }
    }

    // Ends the running handler (raises 20 when none runs).
    void resume() { trap_.resume(); }
    ResumePoint resume(ResumePoint point) { return trap_.resume(point); }

    // ---- break and end ----

    // A break request (the console's code 3): acted on at the next statement.
    void requestBreak() {
        if (breakEnabled_) console_.requestBreak();
    }
    // The break routine: ends the program with the break report (throws BreakSignal, which
    // program start turns into the report); returns when breaks are disabled.
    void doBreak();
    bool breakEnabled() const { return breakEnabled_; }

    // Ends the program at once with `status` (throws ProgramEnd).
    [[noreturn]] void endProgram(int status);
    int exitStatus() const { return exitStatus_; }

  private:
    void processEvents();
    void idlePass();
    void takeBreak();

    // Passes without an event between two calls of platform::Platform::idle.
    static constexpr std::uint32_t idleBatch = 64;

    Console& console_;
    CallStack calls_;
    ErrorTrap trap_{calls_};
    std::uint16_t currentLine_ = 0;
    bool breakEnabled_ = true;
    int exitStatus_ = 0;
    std::uint32_t idleCountdown_ = idleBatch;
};

}  // namespace pekemaru

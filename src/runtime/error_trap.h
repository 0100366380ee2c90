#pragma once

#include <cstddef>
#include <cstdint>

#include "base/run_error.h"
#include "runtime/call_stack.h"

namespace pekemaru {

// The handlers the game can arm the trap with.
enum class HandlerEntry : std::uint8_t {
    None = 0,       // disarmed: a raised error goes to the report
    LoadFailed,     // the question set could not be loaded
    CreateRanking,  // the ranking file could not be read
};

// The points where the game's handlers resume.
enum class ResumePoint : std::uint8_t {
    EnterSetName,    // the start of set-name entry
    PrepareRanking,  // the start of the ranking check
};

// The game's one error trap: armed with a handler entry, it sends a raised error to that
// handler instead of the report.
//
// A raised error is a C++ exception (RunError). The game guards a region with a try block;
// its catch asks enter() whether the handler runs (then it runs the handler, which ends with
// resume()), or rethrows the error, which then reaches the report at program start.
class ErrorTrap {
  public:
    explicit ErrorTrap(CallStack& calls) : calls_(calls) {}

    // Arms the trap with `entry` (HandlerEntry::None disarms it). Allowed at any time, also
    // while a handler runs; nothing else changes.
    void arm(HandlerEntry entry) { trapTarget_ = entry; }
    void disarm() { arm(HandlerEntry::None); }

    bool armed() const { return trapTarget_ != HandlerEntry::None; }
    HandlerEntry trapTarget() const { return trapTarget_; }
    bool handlerRunning() const { return handlerRunning_; }
    ErrorNumber errorNumber() const { return errorNumber_; }
    std::uint16_t errorLine() const { return errorLine_; }
    bool processingError() const { return processingError_; }

    // At the start of every statement: remembers how many calls are open, the context a
    // handler entry and its resume go back to. Frozen while a handler runs.
    void recordStatement() {
        if (!handlerRunning_) failContext_ = calls_.depth();
    }

    // What a raised error does, decided at the catch of a guarded region: true when the
    // handler at trapTarget() is to run (errorNumber and errorLine are set, the calls open
    // at the failing statement stay open); false when the error goes on to the report (then
    // it stays being processed: every later error is discarded). An error raised inside a
    // handler is never trapped.
    bool enter(const RunError& error, std::uint16_t currentLine);

    // For an error that reached program start: true when it is to be reported (with
    // errorNumber() and errorLine(): those of the error a guarded region already sent to
    // the report, else this one's); false when it is to be discarded. Once a report has
    // begun, every error is discarded.
    bool beginReport(const RunError& error, std::uint16_t currentLine);

    // Ends the handler; the game continues at `point`. Raises 20 when no handler runs. The
    // trap stays armed.
    ResumePoint resume(ResumePoint point) {
        resume();
        return point;
    }
    void resume();

    // From here on every raised error is discarded (the program is ending).
    void discardErrors() { processingError_ = true; }

  private:
    CallStack& calls_;
    HandlerEntry trapTarget_ = HandlerEntry::None;
    bool handlerRunning_ = false;
    bool processingError_ = false;
    bool reportDecided_ = false;  // enter() sent the error being processed to the report
    bool reportBegun_ = false;
    ErrorNumber errorNumber_ = 0;
    std::uint16_t errorLine_ = 0;
    std::size_t failContext_ = 0;
};

}  // namespace pekemaru

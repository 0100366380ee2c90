#include "runtime/run_control.h"

#include "base/run_signals.h"

namespace pekemaru {

void RunControl::openCall() {
    if (calls_.full()) raise(errc::tooManyCalls);
    calls_.push(currentLine_);
}

void RunControl::returnFromSubroutine() {
    if (calls_.empty()) raise(errc::returnWithoutCall);
    // A later error in the calling statement reports the caller's line.
    currentLine_ = calls_.pop();
}

void RunControl::processEvents() {
    idleCountdown_ = idleBatch;
    console_.pumpEvents();
}

void RunControl::idlePass() {
    idleCountdown_ = idleBatch;
    // The game's polling loops take two statements per poll; a batch with fewer polls does
    // other work between them (files, numbers) that must not wait for a key.
    const bool waitingForKey = console_.takeEmptyPolls() >= idleBatch / 4;
    console_.platform().idle(waitingForKey);
}

void RunControl::takeBreak() {
    console_.takeBreakRequest();
    doBreak();
}

void RunControl::doBreak() {
    if (!breakEnabled_) return;
    // Program start shows the break report once the game's routine has been left.
    throw BreakSignal{};
}

void RunControl::endProgram(int status) {
    exitStatus_ = status;
    throw ProgramEnd{status};
}

}  // namespace pekemaru

#include "runtime/error_trap.h"

namespace pekemaru {

bool ErrorTrap::enter(const RunError& error, std::uint16_t currentLine) {
    // While an error is being processed every other one is discarded.
    if (processingError_ || error.number == 0) return false;
    errorNumber_ = error.number;
    errorLine_ = currentLine;
    processingError_ = true;
    if (handlerRunning_) {
        // An error inside the handler is reported, never trapped.
        handlerRunning_ = false;
        reportDecided_ = true;
        return false;
    }
    if (trapTarget_ == HandlerEntry::None) {
        reportDecided_ = true;
        return false;
    }
    handlerRunning_ = true;
    // Back to the failing statement's context: the calls open there stay open.
    calls_.truncate(failContext_);
    processingError_ = false;
    return true;
}

bool ErrorTrap::beginReport(const RunError& error, std::uint16_t currentLine) {
    if (reportBegun_) return false;
    if (!processingError_) {
        errorNumber_ = error.number;
        errorLine_ = currentLine;
        processingError_ = true;
        handlerRunning_ = false;
    } else if (!reportDecided_) {
        return false;
    }
    reportBegun_ = true;
    return true;
}

void ErrorTrap::resume() {
    if (!handlerRunning_) raise(errc::resumeWithoutHandler);
    handlerRunning_ = false;
    errorNumber_ = 0;
    calls_.truncate(failContext_);
}

}  // namespace pekemaru

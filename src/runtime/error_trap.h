#pragma once

#include <cstdint>

#include "base/run_error.h"

namespace pekemaru {

// The game's one error trap: armed with a handler entry, it sends a raised error to that
// handler instead of the report.
class ErrorTrap {
public:
    bool handlerRunning() const { return handlerRunning_; }

private:
    bool handlerRunning_ = false;
};

}  // namespace pekemaru

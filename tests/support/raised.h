#pragma once

#include "base/run_error.h"

namespace pekemaru::testing {

// The error number an action raises, or 0 when it raises none.
template <typename Action>
ErrorNumber raisedBy(Action&& action) {
    try {
        action();
    } catch (const RunError& error) {
        return error.number;
    }
    return 0;
}

}  // namespace pekemaru::testing

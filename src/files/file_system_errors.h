#pragma once

#include "base/run_error.h"

namespace pekemaru {

// The error number for a refusal of the file system (an errno value). `creating` tells a
// missing directory on the way to a new file (a bad path) from a missing file.
ErrorNumber fileSystemError(int error, bool creating);

}  // namespace pekemaru

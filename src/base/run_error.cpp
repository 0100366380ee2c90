/*
 * Both functions report an error by throwing RunError by value.
 */
#include "base/run_error.h"

namespace pekemaru {

void raiseError(ErrorNumber number) {
    if (number != 0) raise(number);
}

void raise(ErrorNumber number) {
    throw RunError{number};
}

}  // namespace pekemaru

/*
 * Holds pending lines in one function-local static list; taking them swaps in an empty list, so
 * each line is handed out once.
 */
#include "base/end_notices.h"

#include <utility>

namespace pekemaru {

namespace {
std::vector<std::string>& notices() {
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

void addEndNotice(std::string line) {
    notices().push_back(std::move(line));
}

std::vector<std::string> takeEndNotices() {
    return std::exchange(notices(), {});
}

}  // namespace pekemaru

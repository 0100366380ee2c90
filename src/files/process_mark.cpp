#include "files/process_mark.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

namespace pekemaru {

namespace {

std::string firstLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Field 22 of /proc/<pid>/stat; the second field, the command's name in parentheses, may
// itself hold spaces and parentheses, so the fields are counted after its last ")".
std::optional<std::uint64_t> startTimeOf(std::uint64_t pid) {
    const std::string stat = firstLineOf("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int n = 3; n <= 22; ++n) {
        if (!(fields >> field)) return std::nullopt;
    }
    std::uint64_t start = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        start = start * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return start;
}

std::string bootTag() {
    std::string tag;
    for (char c : firstLineOf("/proc/sys/kernel/random/boot_id")) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!hex || tag.size() == 8) break;
        tag += c;
    }
    return tag.empty() ? "0" : tag;
}

}  // namespace

const ProcessMark& thisProcess() {
    // Made again in a child made by fork, which is a process of its own.
    static ProcessMark mark;
    const auto pid = static_cast<std::uint64_t>(::getpid());
    if (mark.pid != pid) mark = {pid, startTimeOf(pid).value_or(0), bootTag()};
    return mark;
}

ProcessState stateOf(const ProcessMark& mark) {
    if (mark.boot != thisProcess().boot) return ProcessState::Unknown;
    if (mark.pid == 0 || mark.pid > static_cast<std::uint64_t>(INT32_MAX)) {
        return ProcessState::Gone;  // no process has such a number
    }
    if (::kill(static_cast<pid_t>(mark.pid), 0) != 0 && errno == ESRCH) return ProcessState::Gone;
    // A process of that number runs (EPERM: one of another user): the same one only when
    // it started at the recorded time.
    // A start time of 0 was not known when the name was made.
    const std::optional<std::uint64_t> start = startTimeOf(mark.pid);
    if (!start || mark.start == 0) return ProcessState::Unknown;
    return *start == mark.start ? ProcessState::Running : ProcessState::Gone;
}

}  // namespace pekemaru

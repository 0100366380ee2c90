#pragma once

#include <cstdint>
#include <string>

namespace pekemaru {

// A process as a temporary file's name records it: its number, its start time (clock ticks
// after boot, field 22 of /proc/<pid>/stat, 0 where it cannot be read) and the first eight
// hex digits of the boot's id, which tell this machine's current boot from another
// machine sharing the folder or an earlier boot. Number and start time together tell a
// process from a later one that got the same number.
struct ProcessMark {
    std::uint64_t pid = 0;
    std::uint64_t start = 0;
    std::string boot;
    bool operator==(const ProcessMark&) const = default;
};

// This process.
const ProcessMark& thisProcess();

enum class ProcessState { Running, Gone, Unknown };

// Whether the process of `mark` still runs: Unknown when it ran on another machine or an
// earlier boot, or when nothing can be told.
ProcessState stateOf(const ProcessMark& mark);

}  // namespace pekemaru

#pragma once

namespace pekemaru {

// Thrown where the program must stop at once without a report: the quit key, the
// window closed, the end of the terminal's input. Caught only by program start,
// which runs the end sequence with the exit status.
struct ProgramEnd {
    int exitStatus = 0;
};

// Thrown by the key-reading services when they take the break code (Ctrl+C) from
// the key queue. Caught only by program start, which shows the break report.
struct BreakSignal {};

}  // namespace pekemaru

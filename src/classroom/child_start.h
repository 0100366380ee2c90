#pragma once

#include <string>
#include <vector>

// What the server's children (the games, the set tool) share on their way from fork to exec.
namespace pekemaru::classroom {

// The C pointers of `texts`, ended by a null one, for execve; made before the fork, since
// the child may not allocate.
std::vector<char*> pointersTo(std::vector<std::string>& texts);

// In the child, before exec (async-signal-safe only): no signal blocked, the signals the
// server handles back to their defaults, and a process group of its own, so that the
// terminal's Ctrl+C reaches the server, which ends its children in order.
void resetForExec();

}  // namespace pekemaru::classroom

#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pekemaru::classroom {

// The set tool (pekemaru-set) run as a child for the teacher's view: the check and the
// import of a table happen in it, so that neither its work nor a folder lock it waits
// for (a game writing its ranking) ever holds up the server's one thread. Its report is
// read from the pipe of its standard output.
struct StartedTool {
    pid_t pid = -1;
    int output = -1;      // the read end of the child's standard output
    std::string problem;  // why it could not be started; empty when it was
};

StartedTool startSetTool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment);

}  // namespace pekemaru::classroom

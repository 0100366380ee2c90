/*
 * Starts the set tool with its standard output on a pipe and hands the caller the child's pid and
 * the pipe's read end. The parent prepares strings, pointer arrays and descriptors, then forks;
 * the child only rearranges descriptors and executes the program. A failed pipe or fork comes back
 * as text in problem.
 */
#include "classroom/set_tool_child.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "classroom/child_start.h"

namespace pekemaru::classroom {

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void becomeTool(int output, int devNull, const char* program, char** argv,
                             char** envp) {
    resetForExec();
    // A failure here or in execve ends the child with status 127; _exit skips the exit handlers
    // and buffered output copied from the parent.
    if (::dup2(output, STDOUT_FILENO) != STDOUT_FILENO) ::_exit(127);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::execve(program, argv, envp);
    ::_exit(127);
}

}  // namespace

StartedTool startSetTool(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    StartedTool started;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        started.problem = std::string("no pipe for the set tool: ") + std::strerror(errno);
        return started;
    }
    // Everything the child needs is made before the fork: it may not allocate.
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = environment;
    std::vector<char*> argv = pointersTo(argvTexts);
    std::vector<char*> envp = pointersTo(envTexts);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t pid = ::fork();
    if (pid == 0) becomeTool(ends[1], devNull, program.c_str(), argv.data(), envp.data());
    // Saved at once, since the close calls below may overwrite errno.
    const int forkError = errno;
    // The parent must drop its write end as well, or reading would not reach end of file when the
    // child exits.
    if (devNull >= 0) ::close(devNull);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        started.problem = std::string("cannot start the set tool: ") + std::strerror(forkError);
        return started;
    }
    started.pid = pid;
    started.output = ends[0];
    return started;
}

}  // namespace pekemaru::classroom

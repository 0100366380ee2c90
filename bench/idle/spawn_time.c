// Wall time and peak memory of one run of a command, from just before the fork to the reaping
// of the child; prints "MILLISECONDS MAXRSS_KB STATUS". The command reads and writes
// /dev/null. A launcher of its own keeps the peak honest: the child's ru_maxrss also counts
// the image its exec replaced, a copy of the process that forked it, so the forking process
// has to be small.
//   spawn_time COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return 1;
    const double started = nowMs();
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    const double ended = nowMs();
    printf("%.3f %ld %d\n", ended - started, usage.ru_maxrss,
           WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}

// Preloaded into a copy of a test program: flock fails for every file with ENOLCK, as it
// does on a network mount whose lock service is missing.
#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}

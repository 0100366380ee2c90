// Preloaded into a copy of a test program: flock fails for every file, with ENOLCK as on a
// network mount whose lock service is missing, or with EBADF (PEKEMARU_TEST_FLOCK_ERROR)
// as where flock is carried by byte-range locks that some descriptors cannot take.
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int, int) {
    const char* error = std::getenv("PEKEMARU_TEST_FLOCK_ERROR");
    errno = error != nullptr && std::strcmp(error, "EBADF") == 0 ? EBADF : ENOLCK;
    return -1;
}

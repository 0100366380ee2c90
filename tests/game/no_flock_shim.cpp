// Preloaded into a copy of a test program: flock fails for every file, with ENOLCK as on a
// network mount whose lock service is missing, or with EBADF (PEKEMARU_TEST_FLOCK_ERROR)
// as where flock is carried by byte-range locks that some descriptors cannot take. With
// "NOLOCKS" record locks fail with ENOLCK too, as on a mount without any lock service.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool named(const char* value) {
    const char* error = std::getenv("PEKEMARU_TEST_FLOCK_ERROR");
    return error != nullptr && std::strcmp(error, value) == 0;
}

using Fcntl = int (*)(int, int, ...);

int forward(int fd, int command, void* argument) {
    if (named("NOLOCKS") && (command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK ||
                             command == F_OFD_SETLKW)) {
        errno = ENOLCK;
        return -1;
    }
    static Fcntl real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
    return real(fd, command, argument);
}

}  // namespace

extern "C" int flock(int, int) {
    errno = named("EBADF") ? EBADF : ENOLCK;
    return -1;
}

extern "C" int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return forward(fd, command, argument);
}

// The same call under its other name (the C library's two names are one function here).
extern "C" int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

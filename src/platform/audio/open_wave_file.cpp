// Apart from the header's measure, so that the decoder (in the audio module) links only this.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/audio/wave_header.h"

namespace pekemaru::platform {

int openWaveFile(const std::string& path, WaveProblem& problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        problem = errno == ENOENT || errno == ENOTDIR ? WaveProblem::FileMissing
                                                      : WaveProblem::FileUnreadable;
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        problem = WaveProblem::NotWave;
        return -1;
    }
    return fd;
}

}  // namespace pekemaru::platform

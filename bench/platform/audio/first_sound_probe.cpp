// The first sound of a program without a window: from the request (the audio module not
// yet loaded, or with --loaded already loaded) to the device taking the sound's first
// sample, read from SDL's disk driver through a FIFO. Prints the milliseconds.
//
//     first_sound_probe WAVE [--loaded]      (bench/measure-modules runs it)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/loaded_modules.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the device plays and notes when the first sample that is not silence came.
class Recording {
  public:
    explicit Recording(const std::string& fifo)
        : reader_([this, fifo] {
              const int fd = open(fifo.c_str(), O_RDONLY);
              if (fd < 0) return;
              char buffer[4096];
              for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
                  for (ssize_t i = 0; i < n && !heard_; ++i) {
                      if (buffer[i] != 0) note(Clock::now());
                  }
              }
              close(fd);
          }) {}
    ~Recording() { reader_.join(); }

    std::optional<Clock::time_point> firstSample(std::chrono::seconds within) {
        std::unique_lock lock(mutex_);
        noted_.wait_for(lock, within, [this] { return heard_; });
        return heard_ ? std::optional(at_) : std::nullopt;
    }

  private:
    void note(Clock::time_point at) {
        const std::lock_guard lock(mutex_);
        heard_ = true;
        at_ = at;
        noted_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable noted_;
    bool heard_ = false;
    Clock::time_point at_;
    std::thread reader_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_sound_probe WAVE [--loaded]\n");
        return 2;
    }
    const bool loaded = argc > 2 && std::string(argv[2]) == "--loaded";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("first-sound-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "played").string();
    if (mkfifo(fifo.c_str(), 0600) != 0) return 1;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    int status = 1;
    {
        Recording recording(fifo);
        if (loaded) pekemaru::platform::audioModule();
        const Clock::time_point requested = Clock::now();
        const pekemaru::platform::AudioLibrary* audio = pekemaru::platform::audioModule();
        if (audio != nullptr) {
            std::unique_ptr<pekemaru::platform::Speakers> speakers = audio->openSpeakers();
            const pekemaru::platform::WaveLoad load = speakers->loadWave(argv[1]);
            if (load.sound) {
                speakers->startSound(*load.sound, 0, load.sound->lengthMs);
                if (const auto first = recording.firstSample(std::chrono::seconds(5))) {
                    std::printf(
                        "%.2f\n",
                        std::chrono::duration<double, std::milli>(*first - requested).count());
                    status = 0;
                }
            }
        }
        if (status != 0) {
            // Opens the FIFO for the reader if the device never did.
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
    }  // the speakers closed (the device's file with them), then the reader ends
    std::filesystem::remove_all(folder);
    return status;
}

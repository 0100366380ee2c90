// Games ending together in one folder: each takes the folder lock, holds it as long as a
// rewrite of RANK.DAT takes (a flushed write of a small file) and lets go. Measured is how
// long each waits for the lock, as the longest and the mean wait of a round, for the wait
// the game makes (a blocking take) beside the earlier one (a try every 10 ms).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/folder_lock.h"

namespace pekemaru {
namespace {

using Clock = std::chrono::steady_clock;

// A rewrite's work under the lock: a new file of RANK.DAT's size, flushed, renamed.
void rewrite(int game) {
    const std::string name = "RANK." + std::to_string(game) + ".NEW";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string bytes(200, 'x');
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        ::fsync(fd);
        ::close(fd);
    }
    ::rename(name.c_str(), "RANK.DAT");
}

// One game: waits for the start, takes the lock, rewrites; writes its wait (microseconds).
[[noreturn]] void game(int index, bool blocking, int start, int result) {
    char go = 0;
    if (::read(start, &go, 1) != 1) ::_exit(1);
    const Clock::time_point begun = Clock::now();
    FolderLock lock;
    if (blocking) {
        while (!lock.take(std::chrono::milliseconds(100)))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
        while (!lock.tryTake())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun).count();
    rewrite(index);
    lock.release();
    const long long value = waited;
    [[maybe_unused]] const ssize_t written = ::write(result, &value, sizeof value);
    ::_exit(0);
}

void BM_GamesEndingTogether(benchmark::State& state) {
    const int games = static_cast<int>(state.range(0));
    const bool blocking = state.range(1) != 0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pekemaru-lock-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    double longest = 0;
    double total = 0;
    long long rounds = 0;
    for (auto _ : state) {
        int start[2], result[2];
        if (::pipe(start) != 0 || ::pipe(result) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        for (int i = 0; i < games; ++i) {
            if (::fork() == 0) {
                ::close(start[1]);
                ::close(result[0]);
                game(i, blocking, start[0], result[1]);
            }
        }
        ::close(start[0]);
        ::close(result[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // every game at the start
        const std::string go(static_cast<std::size_t>(games), 'g');
        [[maybe_unused]] const ssize_t sent = ::write(start[1], go.data(), go.size());
        ::close(start[1]);
        long long waited = 0;
        double roundLongest = 0;
        while (::read(result[0], &waited, sizeof waited) == sizeof waited) {
            roundLongest = std::max(roundLongest, waited / 1000.0);
            total += waited / 1000.0;
        }
        ::close(result[0]);
        while (::wait(nullptr) > 0) {
        }
        longest = std::max(longest, roundLongest);
        ++rounds;
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
    state.counters["longest_wait_ms"] = longest;
    state.counters["mean_wait_ms"] = rounds > 0 ? total / static_cast<double>(rounds * games) : 0;
}
BENCHMARK(BM_GamesEndingTogether)
    ->ArgNames({"games", "blocking"})
    ->Args({16, 0})
    ->Args({16, 1})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pekemaru

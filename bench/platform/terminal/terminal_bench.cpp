// The terminal backend on a pseudo-terminal (a thread reads what it shows): the check made
// before every statement, the bytes of one question screen and of one bonus-game pass,
// and the processor use of the title screen's polling loop.
//
//   build/<dir>/bin/terminal_bench
//
// The byte counts are counters (bytes per screen, bytes per pass) next to the number of
// cells that changed; the title screen's processor use is the counter "processor" (share
// of one core while the loop polls with nothing typed).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "base/item_separator.h"
#include "console/console.h"
#include "platform/codepage/cp932.h"
#include "platform/terminal/backend.h"
#include "runtime/run_control.h"

namespace {

using namespace pekemaru;
using platform::cp932;

// A terminal of 80 x 24 whose screen is read away as fast as the backend writes it.
class DrainedTerminal {
  public:
    DrainedTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ioctl(master_, TIOCSWINSZ, &size);
        reader_ = std::thread([this] {
            char buffer[65536];
            while (!stop_) {
                pollfd fd{master_, POLLIN, 0};
                if (poll(&fd, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
            }
        });
        platform::TerminalOptions options;
        options.inputFd = slave_;
        options.outputFd = slave_;
        options.term = "xterm-256color";
        options.colorterm = "truecolor";
        options.codeset = "UTF-8";
        platform_ = std::make_unique<platform::TerminalPlatform>(options);
    }
    ~DrainedTerminal() {
        platform_.reset();
        stop_ = true;
        reader_.join();
        close(slave_);
        close(master_);
    }
    platform::TerminalPlatform& platform() { return *platform_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::unique_ptr<platform::TerminalPlatform> platform_;
};

void print(Console& console, int column, int row, std::string_view text) {
    console.locate(column, row, std::nullopt);
    console.beginPrint();
    console.printText(text, ItemSeparator::EndLine);
}

// The question screen of the game: number, question, five choices and the score panel.
void questionScreen(Console& console, int number) {
    const bool odd = number % 2 != 0;
    console.clear();
    console.locate(15, 5, std::nullopt);
    console.beginPrint();
    console.printText(cp932(u8"問題"), ItemSeparator::Adjacent);
    console.printNumber(number % 15 + 1, NumberKind::Single, ItemSeparator::EndLine);
    print(console, 20, 7,
          odd ? cp932(u8"空気中を伝わる音の速さは、およそ秒速何メートル？")
              : cp932(u8"日本でいちばん長い川はどれ？"));
    for (int choice = 0; choice < 5; ++choice) {
        const std::string text = std::to_string(choice + 1) + ". " +
                                 (odd ? cp932(u8"約340メートル") : cp932(u8"信濃川"));
        print(console, 25, 12 + 2 * choice, text);
    }
    print(console, 3, 15, "YOUR SCORE");
    const std::u8string_view labels[] = {u8"正解数", u8"正解率", u8"連続正解数", u8"得点"};
    for (int i = 0; i < 4; ++i) {
        console.locate(3, 17 + i, std::nullopt);
        console.beginPrint();
        console.printText(cp932(labels[i]), ItemSeparator::Adjacent);
        console.printNumber(10 * number % 150, NumberKind::Single, ItemSeparator::EndLine);
    }
}

int changedCells(const TextPlane& before, const TextPlane& after) {
    int changed = 0;
    for (int r = 0; r < gridRows; ++r) {
        for (int c = 0; c < gridColumns; ++c) {
            if (!(before[r][c] == after[r][c])) ++changed;
        }
    }
    return changed;
}

// Nothing typed: the common case of every statement.
void eventWaitingWithNothingWaiting(benchmark::State& state) {
    DrainedTerminal terminal;
    platform::Platform& platform = terminal.platform();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform.eventWaiting());
}
BENCHMARK(eventWaitingWithNothingWaiting);

void questionScreenBytes(benchmark::State& state) {
    DrainedTerminal terminal;
    Console console(terminal.platform());
    console.open();
    console.setColor(7, 8, std::nullopt);
    questionScreen(console, 0);
    terminal.platform().flush();
    std::uint64_t bytes = 0;
    std::uint64_t cells = 0;
    int number = 1;
    for (auto _ : state) {
        const TextPlane before = console.text();
        const std::uint64_t start = terminal.platform().bytesWritten();
        questionScreen(console, number++);
        terminal.platform().flush();
        bytes += terminal.platform().bytesWritten() - start;
        cells += static_cast<std::uint64_t>(changedCells(before, console.text()));
    }
    state.counters["bytes_per_screen"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.counters["changed_cells"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(questionScreenBytes);

// One pass of the bonus game's loop, each pass written out (the backend writes at most
// one frame per 16 ms while the loop runs; this is the most a pass can cost).
void bonusPassBytes(benchmark::State& state) {
    DrainedTerminal terminal;
    Console console(terminal.platform());
    console.open();
    console.setColor(7, 8, std::nullopt);
    console.clear();
    print(console, 0, 0, cp932(u8"ボーナスゲーム　スペースを押してね"));
    terminal.platform().flush();
    std::uint64_t bytes = 0;
    int color = 0;
    int multiplier = 1;
    for (auto _ : state) {
        const std::uint64_t start = terminal.platform().bytesWritten();
        console.locate(19, 9, std::nullopt);
        color = color + 1 == 4 ? 5 : (color + 1) % 8;
        multiplier = multiplier % 3 + 1;
        console.setColor(color, std::nullopt, std::nullopt);
        console.beginPrint();
        console.printNumber(multiplier, NumberKind::Single, ItemSeparator::EndLine);
        terminal.platform().flush();
        bytes += terminal.platform().bytesWritten() - start;
    }
    state.counters["bytes_per_pass"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(bonusPassBytes);

// The set list: one name per line at the foot of the screen, so every name scrolls the
// screen by a row (the statements of the listing's loop run between them).
void setListName(benchmark::State& state) {
    DrainedTerminal terminal;
    Console console(terminal.platform());
    console.open();
    RunControl run(console);
    console.clear();
    console.locate(0, gridRows - 1, std::nullopt);
    int number = 0;
    for (auto _ : state) {
        run.line(226);
        run.line(228);
        console.beginPrint();
        console.printText("SET" + std::to_string(number++ % 100000) + ".Q", ItemSeparator::EndLine);
    }
    terminal.platform().flush();
}
BENCHMARK(setListName);

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The title screen's loop (a statement, a poll, a statement, the test) for one second of
// wall time per iteration, nothing typed.
void titleScreenProcessorUse(benchmark::State& state) {
    DrainedTerminal terminal;
    Console console(terminal.platform());
    console.open();
    RunControl run(console);
    double busy = 0;
    double wall = 0;
    std::uint64_t polls = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processorSeconds();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
            run.line(17);
            benchmark::DoNotOptimize(console.pollKey());
            run.line(18);
            ++polls;
        }
        busy += processorSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["processor"] = busy / wall;
    state.counters["polls_per_second"] = static_cast<double>(polls) / wall;
}
BENCHMARK(titleScreenProcessorUse)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

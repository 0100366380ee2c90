// Reading a question file line by line, and the number forms per call.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_table.h"
#include "files/number_format.h"
#include "files/number_parse.h"

namespace {

using namespace pekemaru;

// A question file of 100 lines of about 40 bytes (20 double-byte characters), CR LF each,
// with the end marker, in a temporary directory that lives as long as the benchmark.
class QuestionFile {
  public:
    QuestionFile() {
        std::string pattern = std::filesystem::temp_directory_path() / "pekemaru-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        directory_ = pattern;
        path_ = pattern + "/bench.Q";
        std::string bytes;
        for (int line = 0; line < 100; ++line) {
            for (int i = 0; i < 20; ++i)
                bytes += "\x93\xFA";  // 日
            bytes += "\r\n";
        }
        bytes += '\x1A';
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~QuestionFile() { std::filesystem::remove_all(directory_); }
    const std::string& path() const { return path_; }

  private:
    std::string directory_;
    std::string path_;
};

void readQuestionFile(benchmark::State& state) {
    QuestionFile questions;
    FileTable files;
    std::string line;
    for (auto _ : state) {
        files.open(questions.path(), FileMode::Input, ShareMode::DenyNone, 1);
        for (int i = 0; i < 100; ++i)
            files.readLine(1, line);
        files.closeAll();
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(readQuestionFile)->Unit(benchmark::kMicrosecond);

void hundredReadLines(benchmark::State& state) {
    QuestionFile questions;
    FileTable files;
    std::string line;
    files.open(questions.path(), FileMode::Input, ShareMode::DenyNone, 1);
    for (auto _ : state) {
        // Rewinds the channel and its descriptor together, as a fresh open would leave them.
        files.channel(1).position = 0;
        ::lseek(files.channel(1).descriptor, 0, SEEK_SET);
        for (int i = 0; i < 100; ++i)
            files.readLine(1, line);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(hundredReadLines)->Unit(benchmark::kMicrosecond);

// Values as the game prints them: scores, counts, percentages, and a few harder ones.
const std::vector<std::pair<double, NumberKind>> printedValues = {
    {1500, NumberKind::Single},      {0, NumberKind::Int16},        {73.3333f, NumberKind::Single},
    {15, NumberKind::Int16},         {2.0 / 3, NumberKind::Double}, {1234567, NumberKind::Single},
    {0.0123456, NumberKind::Single}, {1e15, NumberKind::Double},
};

void formatNumberPerCall(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [value, kind] = printedValues[i++ % printedValues.size()];
        benchmark::DoNotOptimize(formatNumber(value, kind));
    }
}
BENCHMARK(formatNumberPerCall);

const std::vector<std::string> parsedTexts = {" 1500 ", "15",        "3512", "0",
                                              "12.5",   "3.1415926", "&H1F", "100000"};

void parseNumberPerCall(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseNumber(parsedTexts[i++ % parsedTexts.size()]));
    }
}
BENCHMARK(parseNumberPerCall);

}  // namespace

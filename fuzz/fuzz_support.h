#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace pekemaru::fuzzing {

// Stops the run with `what` when `condition` fails: libFuzzer keeps the input as a crash.
inline void check(bool condition, const char* fuzzer, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", fuzzer, what);
        std::abort();
    }
}

// Makes a fresh temporary directory the working directory for the rest of the run; it is
// removed when the fuzzer ends.
inline std::string enterScratchDirectory() {
    std::string pattern = std::filesystem::temp_directory_path() / "pekemaru-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
    static std::string directory = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(directory, ignored);
    });
    return pattern;
}

inline void writeBytes(const std::string& name, std::string_view bytes) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace pekemaru::fuzzing

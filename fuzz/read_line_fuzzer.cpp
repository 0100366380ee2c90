// Reads arbitrary file contents line by line and checks every line against a plain
// byte-at-a-time reading of the same bytes: chunk boundaries must not show.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "base/text.h"
#include "files/file_table.h"

namespace {

using namespace pekemaru;

std::string scratchFile;

// One line as the rules have it: NUL dropped, CR (with an LF after it) ends the line,
// a 0x1A ends it only as the last byte, the end of the file ends it.
std::string expectedLine(const std::string& bytes, std::size_t& position) {
    std::string line;
    while (position < bytes.size()) {
        char byte = bytes[position++];
        if (byte == '\0') continue;
        if (byte == '\r') {
            if (position < bytes.size() && bytes[position] == '\n') ++position;
            break;
        }
        if (byte == 0x1A && position == bytes.size()) break;
        line += byte;
    }
    return line;
}

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "read_line_fuzzer: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = std::filesystem::temp_directory_path() / "pekemaru-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    scratchFile = pattern + "/lines.txt";
    static std::string directory = pattern;
    std::atexit([] { std::filesystem::remove_all(directory); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (std::FILE* file = std::fopen(scratchFile.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    } else {
        std::abort();
    }

    FileTable files;
    files.open(scratchFile, FileMode::Input, ShareMode::DenyNone, 1);
    std::size_t expectedPosition = 0;
    // Every read consumes at least one byte, so this ends after at most `size` reads.
    for (;;) {
        bool atEnd = files.atEnd(1) != 0;
        check(atEnd == (expectedPosition + 1 >= size), "end test");
        std::string line;
        std::size_t before = expectedPosition;
        std::string expected = expectedLine(bytes, expectedPosition);
        try {
            files.readLine(1, line);
        } catch (const RunError& error) {
            if (before >= size) {
                check(error.number == errc::readPastEnd, "error past the end");
            } else {
                check(error.number == errc::textTooLong && expected.size() > maxTextLength,
                      "unexpected error");
                check(files.channel(1).position == before, "position after a failed read");
            }
            break;
        }
        check(before < size, "read past the end");
        check(line == expected, "line differs");
        check(files.channel(1).position == expectedPosition, "position");
        check(::lseek(files.channel(1).descriptor, 0, SEEK_CUR) ==
                  static_cast<off_t>(expectedPosition),
              "platform position");
    }
    files.closeAll();
    return 0;
}

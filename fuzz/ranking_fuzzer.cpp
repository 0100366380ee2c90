// Runs the whole program on the headless backend with arbitrary bytes as RANK.DAT and
// leaves it at the title screen with the quit key: the title screen reads the ranking,
// and mends a file it cannot read. Checks that the program ends with status 0, at the
// title screen or with a report; that a file of twenty readable lines (scores on every second) is
// left as it was; and that what the title screen leaves behind is read by the next start without
// change.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "files/file_table.h"
#include "files/number_parse.h"
#include "files/number_rules.h"
#include "fuzz_support.h"
#include "game_harness.h"

namespace {

using namespace pekemaru;
using namespace pekemaru::testing;
using fuzzing::check;

constexpr const char* fuzzer = "ranking_fuzzer";
constexpr std::size_t rankingLines = 20;

// Whether the file channels read twenty lines from RANK.DAT without an error, and every
// second one is a score a variable can hold.
bool twentyLinesRead() {
    FileTable files;
    try {
        files.open("RANK.DAT", FileMode::Input, ShareMode::DenyNone, 1);
        std::string line;
        for (std::size_t i = 1; i <= rankingLines; ++i) {
            files.readLine(1, line);
            if (i % 2 == 0) storeSingle(parseNumber(line).value);
        }
    } catch (const RunError&) {
        files.closeAll();
        return false;
    }
    files.closeAll();
    return true;
}

// Empties the folder but for FILENAME.DAT: no leftover of one run meets the next.
void clearFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.path().filename() != "FILENAME.DAT") std::filesystem::remove_all(entry.path());
    }
}

// One start of the program that quits at the title screen; true when it got there.
bool startAndQuit() {
    HeadlessPlatform screen;
    bool titleReached = false;
    screen.setScript([&](HeadlessPlatform& p) {
        if (titleReached || !titleShown(p)) return !titleReached;
        titleReached = true;
        p.typeText("Q");
        return true;
    });
    check(runGame(screen) == 0, fuzzer, "the program ended with a status other than 0");
    check(titleReached || screen.screenShows("エラー"), fuzzer,
          "neither the title screen nor a report");
    return titleReached;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterScratchDirectory();
    writeSetName("QUIZ");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    clearFolder();
    writeFile("RANK.DAT", bytes);
    const bool readable = twentyLinesRead();

    const bool titleReached = startAndQuit();
    if (readable) {
        check(titleReached, fuzzer, "a readable ranking did not reach the title screen");
        check(readFile("RANK.DAT") == bytes, fuzzer, "a readable ranking was changed");
    }
    if (titleReached) {
        check(twentyLinesRead(), fuzzer, "the title screen left a ranking it cannot read");
        const std::string left = readFile("RANK.DAT");
        check(startAndQuit(), fuzzer, "the next start did not reach the title screen");
        check(readFile("RANK.DAT") == left, fuzzer, "the next start changed the ranking again");
    }
    return 0;
}

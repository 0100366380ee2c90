// The bytes that print items become in a file, and how lines are read back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "files/file_table.h"
#include "support/raised.h"
#include "temporary_directory.h"

namespace pekemaru {
namespace {

using testing::raisedBy;
using namespace std::string_literals;

// The helpers work on channel 1, so a test must close it before calling them, or the open raises
// alreadyOpen.
class ItemSyntax : public testing::InTemporaryDirectory {
  protected:
    FileTable files;

    void openInput(const std::string& name) {
        files.open(name, FileMode::Input, ShareMode::DenyNone, 1);
    }
    // Every line of a file with the given bytes, read until the end test is true.
    std::vector<std::string> linesOf(const std::string& bytes) {
        writeFile("lines.txt", bytes);
        openInput("lines.txt");
        std::vector<std::string> lines;
        while (!files.atEnd(1))
            lines.push_back(files.readLine(1));
        files.close({1});
        return lines;
    }
};

// The number 7 is written with a space on each side. Of the 10 bytes the two lines take 4 and 5,
// which leaves the marker alone and makes the end test true. Reading on still gives one empty line
// before the error.
TEST_F(ItemSyntax, WrittenFileAndItsReadingBack) {
    files.open("OUT.DAT", FileMode::Output, ShareMode::Default, 1);
    files.beginPrint(1);
    files.printText("AB", ItemSeparator::EndLine);
    files.beginPrint(1);
    files.printNumber(7, NumberKind::Int16, ItemSeparator::EndLine);
    files.closeAll();
    EXPECT_EQ(readFile("OUT.DAT"), "\x41\x42\x0D\x0A\x20\x37\x20\x0D\x0A\x1A");

    openInput("OUT.DAT");
    EXPECT_EQ(files.atEnd(1), truthFalse);
    EXPECT_EQ(files.readLine(1), "AB");
    EXPECT_EQ(files.readLine(1), " 7 ");
    EXPECT_EQ(files.atEnd(1), truthTrue);
    EXPECT_EQ(files.readLine(1), "");  // consumes the 0x1A
    EXPECT_EQ(raisedBy([&] { files.readLine(1); }), errc::readPastEnd);
}

TEST_F(ItemSyntax, FileWithoutMarkerEndsAfterItsLastLine) {
    writeFile("x.txt", "X\r\n");
    openInput("x.txt");
    EXPECT_EQ(files.readLine(1), "X");
    EXPECT_EQ(files.atEnd(1), truthTrue);
    EXPECT_EQ(raisedBy([&] { files.readLine(1); }), errc::readPastEnd);
}

// Append removes a single 0x1A from the end before writing, and closing adds one again. So "X"
// with two markers keeps the first as data in front of AB, and a file closed without a print ends
// in a marker whether it had one or not.
TEST_F(ItemSyntax, AppendReplacesOneTrailingMarker) {
    struct Case {
        const char* name;
        // Tells a missing file from an existing empty one, as before is empty for both.
        bool present;
        std::string before;
        bool writeAB;
        std::string after;
    };
    const Case cases[] = {
        {"missing file is created", false, "", true, "AB\x1A"},
        {"marker overwritten", true, "X\r\n\x1A", true, "X\r\nAB\x1A"},
        {"no marker", true, "X\r\n", true, "X\r\nAB\x1A"},
        {"empty file", true, "", true, "AB\x1A"},
        {"only one marker dropped", true, "X\x1A\x1A", true,
         "X\x1A"
         "AB\x1A"},
        {"closed unwritten keeps its marker", true, "X\r\n\x1A", false, "X\r\n\x1A"},
        {"closed unwritten gets a marker", true, "X\r\n", false, "X\r\n\x1A"},
        {"missing and unwritten", false, "", false, "\x1A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("RANK.DAT");
        if (c.present) writeFile("RANK.DAT", c.before);
        files.open("RANK.DAT", FileMode::Append, ShareMode::DenyWrite, 1);
        if (c.writeAB) {
            files.beginPrint(1);
            // Adjacent adds nothing behind the text, so that only the marker can follow AB.
            files.printText("AB", ItemSeparator::Adjacent);
        }
        files.closeAll();
        EXPECT_EQ(readFile("RANK.DAT"), c.after);
    }
}

// The padding is 14 - column % 14. At column 30 that is 14 - 2 = 12 spaces, and at 0 or 14 a whole
// zone of 14, so a text that ends exactly on a zone still gets a gap.
TEST_F(ItemSyntax, NextZonePadsToTheNextMultipleOf14) {
    struct Case {
        std::size_t column;
        std::size_t spaces;
    };
    for (Case c : {Case{0, 14}, Case{13, 1}, Case{14, 14}, Case{27, 1}, Case{30, 12}}) {
        SCOPED_TRACE(c.column);
        // Output refuses an existing file, so the one from the previous case has to go.
        std::filesystem::remove("zone.txt");
        files.open("zone.txt", FileMode::Output, ShareMode::DenyWrite, 1);
        files.beginPrint(1);
        files.printText(std::string(c.column, 'x'), ItemSeparator::NextZone);
        files.printText("y", ItemSeparator::EndLine);
        files.closeAll();
        EXPECT_EQ(readFile("zone.txt"),
                  std::string(c.column, 'x') + std::string(c.spaces, ' ') + "y\r\n\x1A");
    }
}

// beginPrint() does not reset the column; only a line end does. The 3 bytes of the number and the
// 2 of AB therefore add up to column 5, and 14 - 5 gives 9 spaces.
TEST_F(ItemSyntax, ColumnCountsItemsAcrossStatementsUntilALineEnd) {
    files.open("zone.txt", FileMode::Output, ShareMode::DenyWrite, 1);
    files.beginPrint(1);
    files.printNumber(7, NumberKind::Int16, ItemSeparator::Adjacent);  // " 7 ": 3 bytes
    files.beginPrint(1);
    files.printText("AB", ItemSeparator::NextZone);  // column 5: 9 spaces
    files.printText("C", ItemSeparator::EndLine);
    files.printText("D", ItemSeparator::NextZone);  // a fresh line: 13 spaces
    files.closeAll();
    EXPECT_EQ(readFile("zone.txt"),
              " 7 AB" + std::string(9, ' ') + "C\r\nD" + std::string(13, ' ') + "\x1A");
}

TEST_F(ItemSyntax, TextsAreWrittenWithoutQuotes) {
    // Holds quotes, a comma and a two-byte character whose second byte equals the letter A; all of
    // them must come back unchanged.
    const std::string name = "\"a, b\" \x83\x41";
    files.open("name.txt", FileMode::Append, ShareMode::DenyWrite, 1);
    files.beginPrint(1);
    files.printText(name, ItemSeparator::EndLine);
    files.closeAll();
    EXPECT_EQ(linesOf(readFile("name.txt")), std::vector<std::string>{name});
}

// CR ends a line and takes a directly following LF with it, while an LF anywhere else is data. NUL
// bytes are dropped, and 0x1A in the middle of a file is kept.
TEST_F(ItemSyntax, LineEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Puts the CR at the 256th byte and a following LF at the 257th, so that the pair falls on
    // both sides of the boundary.
    const std::string full(255, 'x');
    const std::string marker = "\x1A";
    const Case cases[] = {
        {"bare LF stays in the line", "A\nB\r\n", {"A\nB"}},
        {"CR alone ends a line", "A\rB\r\n", {"A", "B"}},
        {"CR LF split by the chunk boundary", full + "\r\nnext\r\n", {full, "next"}},
        {"CR at the chunk end, no LF", full + "\rnext\r\n", {full, "next"}},
        {"LF after CR LF starts the next line", "A\r\n\nB\r\n", {"A", "\nB"}},
        {"NUL bytes vanish", "\0A\0B\0\r\n"s, {"AB"}},
        {"0x1A in the middle is a byte",
         "A" + marker + "B\r\n" + marker,
         {"A\x1A"
          "B"}},
        {"last line without line end", "A\r\nB", {"A"}},
        {"empty lines", "\r\n\r\n" + marker, {"", ""}},
        {"CR as the last byte ends the line", "A\r\nB\r", {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.bytes), c.lines);
    }
}

// The end test can be true while a line remains: "B" is still readable, and only the read after it
// fails. In an empty file the first read already fails.
TEST_F(ItemSyntax, LastLineBeforeItsEndTestAndOneByteFiles) {
    writeFile("b.txt", "B");
    openInput("b.txt");
    EXPECT_EQ(files.atEnd(1), truthTrue);  // one byte left, whatever it is
    EXPECT_EQ(files.readLine(1), "B");
    EXPECT_EQ(raisedBy([&] { files.readLine(1); }), errc::readPastEnd);
    files.closeAll();

    writeFile("empty.txt", "");
    openInput("empty.txt");
    EXPECT_EQ(files.atEnd(1), truthTrue);
    EXPECT_EQ(raisedBy([&] { files.readLine(1); }), errc::readPastEnd);
}

// The CR is consumed along with the line even though no LF can follow, so no empty line is left
// behind it.
TEST_F(ItemSyntax, CrAsLastByteConsumedSoTheNextReadIsPastTheEnd) {
    writeFile("cr.txt", "A\r");
    openInput("cr.txt");
    EXPECT_EQ(files.readLine(1), "A");
    EXPECT_EQ(raisedBy([&] { files.readLine(1); }), errc::readPastEnd);
}

// 32767 bytes is the longest line accepted. Two more raise textTooLong, and the failed read
// changes neither the caller's string nor the position.
TEST_F(ItemSyntax, LinesUpTo32767Bytes) {
    const std::string longest(32767, 'q');
    writeFile("long.txt", longest + "\r\nz\r\n");
    openInput("long.txt");
    EXPECT_EQ(files.readLine(1), longest);
    EXPECT_EQ(files.readLine(1), "z");
    files.closeAll();

    writeFile("long.txt", longest + "qq\r\n");
    openInput("long.txt");
    std::string line = "kept";
    EXPECT_EQ(raisedBy([&] { files.readLine(1, line); }), errc::textTooLong);
    EXPECT_EQ(line, "kept");
    EXPECT_EQ(files.channel(1).position, 0u);  // the channel stays open where it was
    EXPECT_EQ(::lseek(files.channel(1).descriptor, 0, SEEK_CUR), 0);
}

// After each read the descriptor stands right behind the line end, not where a larger read would
// have left it: 5 + 2 = 7 bytes, then 6 + 2 more make 15.
TEST_F(ItemSyntax, PlatformPositionFollowsTheChannelAfterEveryRead) {
    writeFile("two.txt", "first\r\nsecond\r\n\x1A");
    openInput("two.txt");
    const FileChannel& channel = files.channel(1);
    EXPECT_EQ(files.readLine(1), "first");
    EXPECT_EQ(channel.position, 7u);
    EXPECT_EQ(::lseek(channel.descriptor, 0, SEEK_CUR), 7);
    EXPECT_EQ(files.readLine(1), "second");
    EXPECT_EQ(::lseek(channel.descriptor, 0, SEEK_CUR), 15);
}

TEST_F(ItemSyntax, FailedWriteLeavesTheChannelOpenAndItsPositionUnchanged) {
    // The file may not grow beyond 10 bytes: the second item stores only part of itself.
    struct sigaction ignore {
    }, previousAction{};
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that can be tested.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    ::getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit limit = previousLimit;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    limit.rlim_cur = 10;
    ::setrlimit(RLIMIT_FSIZE, &limit);

    files.open("full.txt", FileMode::Output, ShareMode::DenyWrite, 1);
    files.beginPrint(1);
    files.printText("12345", ItemSeparator::Adjacent);
    // The item needs 12 bytes with its CR LF, but only 5 fit below the limit. The result is kept
    // and checked later, after the limit and signal handler, which hold for the whole process, are
    // restored.
    ErrorNumber error = raisedBy([&] { files.printText("abcdefghij", ItemSeparator::EndLine); });
    std::uint64_t position = files.channel(1).position;
    // Starts again at position 5 and overwrites the partly stored item. With the marker the file
    // has 8 bytes, and nothing of the failed item may remain behind them.
    files.printText("ab", ItemSeparator::Adjacent);
    files.closeAll();

    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_EQ(error, errc::writeFailed);
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(readFile("full.txt"), "12345ab\x1A");
}

}  // namespace
}  // namespace pekemaru

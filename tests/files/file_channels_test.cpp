// Opening, closing, the end test and deleting, beyond their error numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "files/file_table.h"
#include "support/raised.h"
#include "temporary_directory.h"

namespace pekemaru {
namespace {

using testing::raisedBy;

// Each test gets a new table with no open channels, working in a temporary directory.
class FileChannels : public testing::InTemporaryDirectory {
  protected:
    FileTable files;

    // channel() raises an error for a channel that is not open, and raisedBy() gives 0 when
    // nothing was raised.
    bool isOpen(int number) {
        return raisedBy([&] { files.channel(number); }) == 0;
    }
};

// The list is worked through from left to right without checking it first: 1 is closed before 300
// raises the error, and 2 is not reached. In the later list the second 2 is skipped, as the first
// has already closed it.
TEST_F(FileChannels, CloseListStopsAtABadNumber) {
    writeFile("a.txt", "A");
    files.open("a.txt", FileMode::Input, ShareMode::DenyNone, 1);
    files.open("a.txt", FileMode::Input, ShareMode::DenyNone, 2);
    EXPECT_EQ(raisedBy([&] { files.close({1, 300, 2}); }), errc::badChannelNumber);
    EXPECT_FALSE(isOpen(1));
    EXPECT_TRUE(isOpen(2));
    files.close({2, 3, 2});  // channels that are not open are skipped
    EXPECT_FALSE(isOpen(2));
    files.closeAll();
}

// The failed second open must not disturb the first: the channel still reads from a.txt.
TEST_F(FileChannels, OpenOnAnOpenChannelKeepsTheFirstFile) {
    writeFile("a.txt", "A\r\n");
    writeFile("b.txt", "B\r\n");
    files.open("a.txt", FileMode::Input, ShareMode::DenyNone, 1);
    EXPECT_EQ(raisedBy([&] { files.open("b.txt", FileMode::Input, ShareMode::DenyNone, 1); }),
              errc::alreadyOpen);
    EXPECT_EQ(files.readLine(1), "A");
}

// The first open fails because of the option part in parentheses. abc.Q, the name without that
// part, is checked too, as Append would create a missing file.
TEST_F(FileChannels, FailedOpenLeavesTheChannelFreeAndCreatesNothing) {
    EXPECT_EQ(raisedBy([&] { files.open("abc(1).Q", FileMode::Append, ShareMode::DenyWrite, 1); }),
              errc::badFileMode);
    EXPECT_EQ(raisedBy([&] { files.open("gone.txt", FileMode::Input, ShareMode::DenyNone, 1); }),
              errc::fileNotFound);
    EXPECT_FALSE(isOpen(1));
    EXPECT_FALSE(exists("abc.Q"));
    EXPECT_FALSE(exists("gone.txt"));
}

// Output refuses an existing file even when it is empty. Once the file is deleted, opening and
// closing without a print leaves a file holding only the end marker 0x1A.
TEST_F(FileChannels, OutputNeedsTheFileDeletedFirst) {
    writeFile("FILENAME.DAT", "");
    EXPECT_EQ(
        raisedBy([&] { files.open("FILENAME.DAT", FileMode::Output, ShareMode::Default, 1); }),
        errc::fileExists);
    files.deleteFile("FILENAME.DAT");
    files.open("FILENAME.DAT", FileMode::Output, ShareMode::Default, 1);
    files.closeAll();
    EXPECT_EQ(readFile("FILENAME.DAT"), "\x1A");
}

// A file counts as open by its identity and not by its name, so a check that compared names would
// let the hard link through.
TEST_F(FileChannels, DeleteWaitsUntilTheFileIsClosedOnEveryChannel) {
    writeFile("RANK.DAT", "R\r\n\x1A");
    files.open("RANK.DAT", FileMode::Input, ShareMode::DenyNone, 3);
    EXPECT_EQ(raisedBy([&] { files.deleteFile("RANK.DAT"); }), errc::alreadyOpen);
    EXPECT_TRUE(exists("RANK.DAT"));
    // The same file under another name is still the open file.
    ASSERT_EQ(::link("RANK.DAT", "other.dat"), 0);
    EXPECT_EQ(raisedBy([&] { files.deleteFile("other.dat"); }), errc::alreadyOpen);
    files.close({3});
    files.deleteFile("RANK.DAT");
    EXPECT_FALSE(exists("RANK.DAT"));
}

// The end test is true when at most one byte is left. Of the 5 bytes, the first line takes 4 with
// its CR LF, so the test is already true while "C" can still be read.
TEST_F(FileChannels, EndTestCountsTheBytesLeft) {
    writeFile("q.txt", "AB\r\nC");
    files.open("q.txt", FileMode::Input, ShareMode::Default, 1);
    EXPECT_EQ(files.atEnd(1), truthFalse);
    files.readLine(1);
    EXPECT_EQ(files.atEnd(1), truthTrue);  // one byte left, "C", not a marker
    EXPECT_EQ(files.readLine(1), "C");
    EXPECT_EQ(files.atEnd(1), truthTrue);
}

TEST_F(FileChannels, EveryChannelNumberWorksAndTheTableClosesItsChannelsAtTheEnd) {
    {
        // Leaving this block without closeAll() makes the destructor close the channels, which
        // must still write both end markers. 1 and 255 are the ends of the channel range.
        FileTable table;
        table.open("first.txt", FileMode::Append, ShareMode::DenyWrite, 1);
        table.open("last.txt", FileMode::Output, ShareMode::Exclusive, 255);
        table.beginPrint(255);
        table.printText("Z", ItemSeparator::EndLine);
    }
    EXPECT_EQ(readFile("first.txt"), "\x1A");
    EXPECT_EQ(readFile("last.txt"), "Z\r\n\x1A");
}

// The reader gets the line while the writer is still open, so a print reaches the file without
// waiting for the close. A reader that denies writing conflicts with the open writer and is
// refused.
TEST_F(FileChannels, ReaderAndWriterOfOneFileShareWhenTheReaderDeniesNothing) {
    files.open("log.txt", FileMode::Append, ShareMode::DenyWrite, 1);
    files.beginPrint(1);
    files.printText("L", ItemSeparator::EndLine);
    files.open("log.txt", FileMode::Input, ShareMode::DenyNone, 2);
    EXPECT_EQ(files.readLine(2), "L");
    EXPECT_EQ(raisedBy([&] { files.open("log.txt", FileMode::Input, ShareMode::DenyWrite, 3); }),
              errc::accessDenied);
}

// Neither the new file nor the one it replaces may be open, so each is tried in turn. Closing the
// new file first also gives it the end marker that the final content shows.
TEST_F(FileChannels, ReplaceFilePutsANewFileInPlace) {
    writeFile("RANK.DAT", "old\r\n\x1A");
    files.open("RANK.TMP", FileMode::Append, ShareMode::DenyWrite, 1);
    files.beginPrint(1);
    files.printText("new", ItemSeparator::EndLine);
    EXPECT_EQ(raisedBy([&] { files.replaceFile("RANK.TMP", "RANK.DAT"); }), errc::alreadyOpen);
    files.closeAll();

    files.open("RANK.DAT", FileMode::Input, ShareMode::DenyNone, 1);
    EXPECT_EQ(raisedBy([&] { files.replaceFile("RANK.TMP", "RANK.DAT"); }), errc::alreadyOpen);
    files.closeAll();

    files.replaceFile("RANK.TMP", "RANK.DAT");
    EXPECT_EQ(readFile("RANK.DAT"), "new\r\n\x1A");
    EXPECT_FALSE(exists("RANK.TMP"));
    // The rename used up RANK.TMP, so a second replacement finds no source.
    EXPECT_EQ(raisedBy([&] { files.replaceFile("RANK.TMP", "RANK.DAT"); }), errc::fileNotFound);

    // With no file in place yet, the new one simply takes the name.
    writeFile("FILENAME.TMP", "set\r\n\x1A");
    files.replaceFile("FILENAME.TMP", "FILENAME.DAT");
    EXPECT_EQ(readFile("FILENAME.DAT"), "set\r\n\x1A");
}

}  // namespace
}  // namespace pekemaru

// Every error of the file channels, as one table of operation, arguments and number.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/file_table.h"
#include "support/raised.h"
#include "temporary_directory.h"

namespace pekemaru {
namespace {

using testing::raisedBy;

// One row of the table. setup brings the table of channels into the needed state and must not
// raise anything, since it runs outside raisedBy(); action is the single step expected to raise
// error.
struct ErrorCase {
    const char* operation;
    std::function<void(FileTable&)> setup;  // may be empty
    std::function<void(FileTable&)> action;
    ErrorNumber error;
};

// Denies nothing, so that opening for input cannot fail because of the share mode; the cases for
// bad shares call open() directly.
void openInput(FileTable& files, const std::string& name, int number = 1) {
    files.open(name, FileMode::Input, ShareMode::DenyNone, number);
}
void openOutput(FileTable& files, const std::string& name, int number = 1) {
    files.open(name, FileMode::Output, ShareMode::DenyWrite, number);
}
// DenyWrite makes a second append to the same file fail with accessDenied, which the locked file
// case relies on by opening q.txt on channel 2 first.
void openAppend(FileTable& files, const std::string& name, int number = 1) {
    files.open(name, FileMode::Append, ShareMode::DenyWrite, number);
}
// Lets a case pass a bare number, such as 4 or 11, that open() must refuse as a mode.
auto mode(int number) {
    return static_cast<FileMode>(number);
}
auto share(int number) {
    return static_cast<ShareMode>(number);
}

class FileErrors : public testing::InTemporaryDirectory {};

// Each row runs against the same starting files and its own FileTable, so rows can be added or
// reordered freely as long as each brings about its own state in setup.
TEST_F(FileErrors, EveryOperationRaisesItsNumber) {
    // One byte over the limit. The length is checked before anything else: on channel 0 this name
    // gives badFileName and not badChannelNumber.
    const std::string longName(256, 'n');
    // The longest name that passes the length check, so opening it gets as far as looking for the
    // file and ends in fileNotFound.
    const std::string longestName(255, 'n');
    // Rows with two faults pin down the order of the checks: an open channel with mode 11 gives
    // alreadyOpen, and a bad share with the name "*" gives badFileMode. A well-formed option part
    // from 1 to 2048, leading zeros included, gives badFileMode, while an empty, unclosed,
    // non-numeric or larger one gives illegalArgument. A missing folder is fileNotFound for input
    // but badFileName for output. The name with a NUL passes its length, 7, because a plain
    // literal would end at the NUL and name the existing q.txt.
    const ErrorCase cases[] = {
        // open: checked in the order name length, channel, mode and share, name syntax.
        {"open 0", {}, [](FileTable& f) { openInput(f, "q.txt", 0); }, errc::badChannelNumber},
        {"open 256", {}, [](FileTable& f) { openInput(f, "q.txt", 256); }, errc::badChannelNumber},
        {"open -1", {}, [](FileTable& f) { openInput(f, "q.txt", -1); }, errc::badChannelNumber},
        {"open 256-byte name on 0",
         {},
         [&](FileTable& f) { openInput(f, longName, 0); },
         errc::badFileName},
        {"open 255-byte name, missing",
         {},
         [&](FileTable& f) { openInput(f, longestName); },
         errc::fileNotFound},
        {"open twice", [](FileTable& f) { openInput(f, "q.txt"); },
         [](FileTable& f) { openInput(f, "q.txt"); }, errc::alreadyOpen},
        {"open open channel, bad mode", [](FileTable& f) { openInput(f, "q.txt"); },
         [](FileTable& f) { f.open("q.txt", mode(11), share(0), 1); }, errc::alreadyOpen},
        {"input deny read",
         {},
         [](FileTable& f) { f.open("q.txt", FileMode::Input, ShareMode::DenyRead, 1); },
         errc::badFileMode},
        {"output deny none",
         {},
         [](FileTable& f) { f.open("new.txt", FileMode::Output, ShareMode::DenyNone, 1); },
         errc::badFileMode},
        {"append deny read",
         {},
         [](FileTable& f) { f.open("new.txt", FileMode::Append, ShareMode::DenyRead, 1); },
         errc::badFileMode},
        {"mode 11",
         {},
         [](FileTable& f) { f.open("q.txt", mode(11), share(0), 1); },
         errc::badFileMode},
        {"record mode 4",
         {},
         [](FileTable& f) { f.open("q.txt", mode(4), share(0), 1); },
         errc::badFileMode},
        {"share 5",
         {},
         [](FileTable& f) { f.open("q.txt", FileMode::Input, share(5), 1); },
         errc::badFileMode},
        {"bad share before bad name",
         {},
         [](FileTable& f) { f.open("*", FileMode::Output, ShareMode::DenyNone, 1); },
         errc::badFileMode},
        {"wildcard ?", {}, [](FileTable& f) { openInput(f, "q?.txt"); }, errc::badFileName},
        {"wildcard *", {}, [](FileTable& f) { openOutput(f, "*.Q"); }, errc::badFileName},
        {"empty name", {}, [](FileTable& f) { openAppend(f, ""); }, errc::badFileName},
        {"NUL in name",
         {},
         [](FileTable& f) { openInput(f, std::string("q.txt\0x", 7)); },
         errc::badFileName},
        {"option part", {}, [](FileTable& f) { openInput(f, "abc(1).Q"); }, errc::badFileMode},
        {"option 2048", {}, [](FileTable& f) { openAppend(f, "abc(2048).Q"); }, errc::badFileMode},
        {"option with leading zeros",
         {},
         [](FileTable& f) { openInput(f, "abc(00012).Q"); },
         errc::badFileMode},
        {"empty option", {}, [](FileTable& f) { openInput(f, "abc().Q"); }, errc::illegalArgument},
        {"unclosed option",
         {},
         [](FileTable& f) { openInput(f, "abc(1.Q"); },
         errc::illegalArgument},
        {"option 2049",
         {},
         [](FileTable& f) { openInput(f, "abc(2049).Q"); },
         errc::illegalArgument},
        {"option not a number",
         {},
         [](FileTable& f) { openInput(f, "abc(x).Q"); },
         errc::illegalArgument},
        {"input missing",
         {},
         [](FileTable& f) { openInput(f, "missing.txt"); },
         errc::fileNotFound},
        {"input in missing folder",
         {},
         [](FileTable& f) { openInput(f, "nowhere/q.txt"); },
         errc::fileNotFound},
        {"output onto existing",
         {},
         [](FileTable& f) { openOutput(f, "q.txt"); },
         errc::fileExists},
        {"output onto existing empty",
         {},
         [](FileTable& f) { openOutput(f, "empty.txt"); },
         errc::fileExists},
        {"output in missing folder",
         {},
         [](FileTable& f) { openOutput(f, "nowhere/new.txt"); },
         errc::badFileName},
        {"output below a file",
         {},
         [](FileTable& f) { openOutput(f, "q.txt/new.txt"); },
         errc::badFileName},
        {"input of a folder", {}, [](FileTable& f) { openInput(f, "folder"); }, errc::accessDenied},
        {"append to a folder",
         {},
         [](FileTable& f) { openAppend(f, "folder"); },
         errc::accessDenied},
        {"append to a locked file", [](FileTable& f) { openAppend(f, "q.txt", 2); },
         [](FileTable& f) { openAppend(f, "q.txt"); }, errc::accessDenied},
        // close
        {"close 0", {}, [](FileTable& f) { f.close({0}); }, errc::badChannelNumber},
        {"close 256", {}, [](FileTable& f) { f.close({256}); }, errc::badChannelNumber},
        // atEnd
        {"atEnd 0", {}, [](FileTable& f) { f.atEnd(0); }, errc::badChannelNumber},
        {"atEnd 256", {}, [](FileTable& f) { f.atEnd(256); }, errc::badChannelNumber},
        {"atEnd not open", {}, [](FileTable& f) { f.atEnd(5); }, errc::channelNotOpen},
        {"atEnd output", [](FileTable& f) { openOutput(f, "new.txt"); },
         [](FileTable& f) { f.atEnd(1); }, errc::badFileMode},
        {"atEnd append", [](FileTable& f) { openAppend(f, "new.txt"); },
         [](FileTable& f) { f.atEnd(1); }, errc::badFileMode},
        // deleteFile
        {"delete 256-byte name",
         {},
         [&](FileTable& f) { f.deleteFile(longName); },
         errc::badFileName},
        {"delete missing",
         {},
         [](FileTable& f) { f.deleteFile("missing.txt"); },
         errc::fileNotFound},
        {"delete while open for input", [](FileTable& f) { openInput(f, "q.txt", 7); },
         [](FileTable& f) { f.deleteFile("q.txt"); }, errc::alreadyOpen},
        {"delete while open, other case", [](FileTable& f) { openAppend(f, "q.txt", 255); },
         [](FileTable& f) { f.deleteFile("./Q.TXT"); }, errc::alreadyOpen},
        {"delete a folder", {}, [](FileTable& f) { f.deleteFile("folder"); }, errc::accessDenied},
        // readLine
        {"read 0", {}, [](FileTable& f) { f.readLine(0); }, errc::badChannelNumber},
        {"read 256", {}, [](FileTable& f) { f.readLine(256); }, errc::badChannelNumber},
        {"read not open", {}, [](FileTable& f) { f.readLine(3); }, errc::channelNotOpen},
        {"read output", [](FileTable& f) { openOutput(f, "new.txt"); },
         [](FileTable& f) { f.readLine(1); }, errc::badFileMode},
        {"read past the end", [](FileTable& f) { openInput(f, "empty.txt"); },
         [](FileTable& f) { f.readLine(1); }, errc::readPastEnd},
        // print
        {"print 0", {}, [](FileTable& f) { f.beginPrint(0); }, errc::badChannelNumber},
        {"print 256", {}, [](FileTable& f) { f.beginPrint(256); }, errc::badChannelNumber},
        {"print not open", {}, [](FileTable& f) { f.beginPrint(2); }, errc::channelNotOpen},
        {"print without a channel",
         {},
         [](FileTable& f) { f.printText("A", ItemSeparator::EndLine); },
         errc::badChannelNumber},
        {"print to input",
         [](FileTable& f) {
             openInput(f, "q.txt");
             // beginPrint() accepts a channel open for input; the wrong mode is raised only by the
             // print that follows. That is why this call can stand in the setup.
             f.beginPrint(1);
         },
         [](FileTable& f) { f.printText("A", ItemSeparator::EndLine); }, errc::badFileMode},
        {"print number to input",
         [](FileTable& f) {
             // Numbers must be refused in the same way as texts, so the same state is built for
             // printNumber().
             openInput(f, "q.txt");
             f.beginPrint(1);
         },
         [](FileTable& f) { f.printNumber(1, NumberKind::Int16, ItemSeparator::EndLine); },
         errc::badFileMode},
        {"print to a closed channel",
         [](FileTable& f) {
             openOutput(f, "new.txt");
             f.beginPrint(1);
             // The channel chosen by beginPrint() is remembered after it closes. The print then
             // fails with channelNotOpen, whereas a table that never had a beginPrint() gives
             // badChannelNumber.
             f.closeAll();
         },
         [](FileTable& f) { f.printText("A", ItemSeparator::EndLine); }, errc::channelNotOpen},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.operation);
        // Written again for each row, because a row may open q.txt for append, and a deletion that
        // wrongly succeeded would otherwise upset the rows after it.
        writeFile("q.txt", "Q\r\n\x1A");
        writeFile("empty.txt", "");
        // Several rows create new.txt, and output onto an existing file raises fileExists, so a
        // leftover would make the next such row fail in its setup. Removing a file that is not
        // there is no error.
        std::filesystem::remove("new.txt");
        // From the second row on the folder already exists; create_directory() then returns false
        // without an error.
        std::filesystem::create_directory("folder");
        // Declared inside the loop so that its destructor closes the row's channels before the
        // next row rewrites and removes the files.
        FileTable files;
        // An empty std::function would throw when called, so rows without a setup are skipped
        // here.
        if (c.setup) c.setup(files);
        EXPECT_EQ(raisedBy([&] { c.action(files); }), c.error);
    }
}

}  // namespace
}  // namespace pekemaru

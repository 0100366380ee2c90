#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/item_separator.h"
#include "base/run_error.h"
#include "files/file_channel.h"
#include "files/number_kind.h"

namespace pekemaru {

// Truth values as the services give them.
inline constexpr std::int16_t truthTrue = -1;
inline constexpr std::int16_t truthFalse = 0;

// An open that failed: the name as it was given (code page 932) and the error raised.
struct FailedOpen {
    std::string name;
    ErrorNumber error = 0;
    friend bool operator==(const FailedOpen&, const FailedOpen&) = default;
};

// Every open file of the program, on channel numbers 1 to 255. Every failure raises a
// RunError; an operation that fails changes nothing unless said otherwise.
class FileTable {
  public:
    static constexpr int firstChannel = 1;
    static constexpr int lastChannel = 255;
    static constexpr std::size_t maxNameLength = 255;

    FileTable() = default;
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;
    ~FileTable();  // closes every channel as closeAll does

    // Opens `name` on channel `number` in one of the three sequential modes. Input needs
    // the file; output needs it missing and creates it; append creates it when missing
    // and places the position on a trailing 0x1A, so the next write overwrites it.
    void open(std::string_view name, FileMode mode, ShareMode share, int number);

    // Creates `name` as a new file, mode 0644 less the umask, and opens it for appending on
    // channel `number` as open does with ShareMode::DenyWrite. A name that any entry holds
    // (a case variant, or a symbolic link even to nothing) raises 64: nothing is opened,
    // followed or created.
    void createNew(std::string_view name, int number);

    // The failure of the last call of open, when it failed; cleared by every open. It
    // names the file that an error report or a failed load is about.
    const std::optional<FailedOpen>& lastFailedOpen() const { return lastFailedOpen_; }

    // Closes the channels in list order, skipping those not open; an empty list closes
    // all. Output and append channels first get one 0x1A at their position.
    void close(std::span<const int> numbers);
    void close(std::initializer_list<int> numbers) {
        close(std::span<const int>(numbers.begin(), numbers.size()));
    }
    void closeAll() { close(std::span<const int>{}); }

    // Input channels only: true (-1) when at most one unread byte is left, else 0.
    std::int16_t atEnd(int number);

    // Deletes a file that is not open on any channel.
    void deleteFile(std::string_view name);

    // Puts the file `from` in the place of the file `to` (which may exist or not) in one
    // step: neither may be open on a channel; `from` is flushed to the disk before the
    // rename and the directory after it. Both names resolve as open resolves them, so
    // `to` replaces an existing case variant rather than landing beside it.
    void replaceFile(std::string_view from, std::string_view to);

    // The open channel of a number: 50 outside 1..255, 57 when it is not open.
    FileChannel& channel(int number);

    // Print statements: selects the channel, then writes items to it. Each item and its
    // separator bytes go to the file in one write.
    void beginPrint(int number);
    void printText(std::string_view text, ItemSeparator separator);
    void printNumber(double value, NumberKind kind, ItemSeparator separator);

    // The next line of an input channel, without its line end.
    void readLine(int number, std::string& line);
    std::string readLine(int number) {
        std::string line;
        readLine(number, line);
        return line;
    }
    // Passes over the next line of an input channel however long it is, for reading on
    // behind a line that readLine refuses.
    void skipLine(int number);

  private:
    void openChannel(std::string_view name, FileMode mode, ShareMode share, int number,
                     bool createNew);
    void takeLine(int number, std::string* line);
    std::optional<FileChannel>& entry(int number);
    void closeChannel(std::optional<FileChannel>& slot);
    void printItem(std::string& bytes, ItemSeparator separator);
    void requireNotOpen(const std::string& path);

    std::array<std::optional<FileChannel>, lastChannel + 1> channels_{};
    int printChannel_ = 0;
    std::optional<FailedOpen> lastFailedOpen_;
};

}  // namespace pekemaru

// Print statements to file channels: every item with its separator is one platform write.
#include <unistd.h>

#include <cerrno>
#include <new>

#include "base/run_error.h"
#include "files/file_table.h"
#include "files/number_format.h"

namespace pekemaru {

void FileTable::beginPrint(int number) {
    channel(number);
    printChannel_ = number;
}

void FileTable::printText(std::string_view text, ItemSeparator separator) {
    std::string bytes;
    try {
        bytes.reserve(text.size() + 2);
        bytes = text;
    } catch (const std::bad_alloc&) {
        raise(errc::workAreaExhausted);
    }
    printItem(bytes, separator);
}

void FileTable::printNumber(double value, NumberKind kind, ItemSeparator separator) {
    std::string bytes = formatNumber(value, kind);
    bytes += ' ';
    printItem(bytes, separator);
}

void FileTable::printItem(std::string& bytes, ItemSeparator separator) {
    FileChannel& file = channel(printChannel_);
    if (file.mode == FileMode::Input) raise(errc::badFileMode);

    std::uint64_t column = file.column + bytes.size();
    switch (separator) {
        case ItemSeparator::EndLine:
            bytes += "\r\n";
            column = 0;
            break;
        case ItemSeparator::NextZone: {
            std::uint64_t spaces = printZoneWidth - column % printZoneWidth;
            bytes.append(spaces, ' ');
            column += spaces;
            break;
        }
        case ItemSeparator::Adjacent:
            break;
    }

    ssize_t written;
    do {
        written = ::write(file.descriptor, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(bytes.size())) {
        // The part of the item that was stored is taken back, so the file holds what the
        // channel says it holds (close writes the end marker after it).
        if (written > 0) {
            [[maybe_unused]] int cut = ::ftruncate(file.descriptor, static_cast<off_t>(file.size));
        }
        ::lseek(file.descriptor, static_cast<off_t>(file.position), SEEK_SET);
        raise(errc::writeFailed);
    }
    file.position += bytes.size();
    if (file.position > file.size) file.size = file.position;
    file.column = column;
}

}  // namespace pekemaru

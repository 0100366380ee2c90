#pragma once

#include <cstdint>
#include <string>

namespace pekemaru {

// The access mode of a channel, by the numbers the game passes.
enum class FileMode { Input = 1, Output = 2, Append = 3 };

// The sharing asked for at open time; Default takes the mode's own.
enum class ShareMode { Default = 0, DenyWrite = 1, DenyRead = 2, DenyNone = 3, Exclusive = 4 };

// One open file of the FileTable. Platform reads and writes always start at `position`:
// the file descriptor's own offset equals it between operations.
struct FileChannel {
    int number = 0;
    FileMode mode = FileMode::Input;
    ShareMode share = ShareMode::DenyNone;
    std::string path;          // absolute path of the file, for comparing names
    int descriptor = -1;       // owned; closed by FileTable::close
    std::uint64_t device = 0;  // identity of the open file, beside its path
    std::uint64_t inode = 0;
    std::uint64_t size = 0;      // length of the file as this channel sees it
    std::uint64_t position = 0;  // offset of the next byte to read or write
    std::uint64_t column = 0;    // bytes printed since the last line end of a separator
    std::uint16_t width = 0;     // print line width; 0 is unlimited, and nothing sets it
    bool lineEnded = false;      // the last line read ended with its line end, not the file's end
};

}  // namespace pekemaru

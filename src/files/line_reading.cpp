// Reading one line of an input channel, in chunks of 256 bytes, giving back to the
// platform whatever was read ahead.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>

#include "base/run_error.h"
#include "base/text.h"
#include "files/file_table.h"

namespace pekemaru {

namespace {

constexpr std::size_t chunkSize = 256;
constexpr char nul = 0x00;
constexpr char carriageReturn = 0x0D;
constexpr char lineFeed = 0x0A;
constexpr char endOfFileMarker = 0x1A;

// The bytes that need a look of their own; every other byte simply joins the line.
bool isSpecial(char byte) {
    return byte == nul || byte == carriageReturn || byte == endOfFileMarker;
}

// The bytes of a channel from its position up to its size, read a chunk at a time.
class ChunkReader {
  public:
    explicit ChunkReader(FileChannel& file) : file_(file), offset_(file.position) {}
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // Puts the platform position back on the channel position (what was read ahead is not
    // consumed), whether the read ends well or not.
    ~ChunkReader() {
        if (offset_ + (filled_ - next_) != file_.position) {
            ::lseek(file_.descriptor, static_cast<off_t>(file_.position), SEEK_SET);
        }
    }

    bool atFileEnd() const { return offset_ >= file_.size; }

    // The unconsumed bytes of the current chunk, reading the next one when it is used up;
    // empty at the end of the file. A file that has become shorter than its size ends
    // where its bytes end.
    std::string_view available() {
        if (atFileEnd()) return {};
        if (next_ == filled_ && !fill()) return {};
        std::size_t count = std::min<std::uint64_t>(filled_ - next_, file_.size - offset_);
        return std::string_view(chunk_ + next_, count);
    }
    void consume(std::size_t count) {
        next_ += count;
        offset_ += count;
    }
    // Marks the bytes consumed so far as read by the channel.
    void commit() { file_.position = offset_; }

  private:
    bool fill() {
        ssize_t got;
        do {
            got = ::read(file_.descriptor, chunk_, chunkSize);
        } while (got < 0 && errno == EINTR);
        if (got < 0) raise(errc::deviceFailure);
        filled_ = static_cast<std::size_t>(got);
        next_ = 0;
        if (got == 0) file_.size = offset_;  // cut short by someone else: its end is here
        return got > 0;
    }

    FileChannel& file_;
    std::uint64_t offset_;
    char chunk_[chunkSize];
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
};

// A line that is only passed over (no text to keep) has no bound.
void appendToLine(std::string* line, std::string_view bytes) {
    if (line == nullptr) return;
    if (line->size() + bytes.size() > maxTextLength) raise(errc::textTooLong);
    line->append(bytes);
}

}  // namespace

void FileTable::readLine(int number, std::string& line) {
    std::string text;
    takeLine(number, &text);
    line = std::move(text);
}

void FileTable::skipLine(int number) {
    takeLine(number, nullptr);
}

void FileTable::takeLine(int number, std::string* text) {
    FileChannel& file = channel(number);
    if (file.mode != FileMode::Input) raise(errc::badFileMode);
    if (file.position >= file.size) raise(errc::readPastEnd);

    ChunkReader reader(file);
    file.lineEnded = false;
    try {
        for (std::string_view bytes = reader.available(); !bytes.empty();
             bytes = reader.available()) {
            std::size_t plain = 0;
            while (plain < bytes.size() && !isSpecial(bytes[plain]))
                ++plain;
            appendToLine(text, bytes.substr(0, plain));
            reader.consume(plain);
            if (plain == bytes.size()) continue;

            char byte = bytes[plain];
            reader.consume(1);
            if (byte == carriageReturn) {
                // CR ends the line, and an LF right after it belongs to that line end, even
                // when it comes in the next chunk.
                std::string_view after = reader.available();
                if (!after.empty() && after.front() == lineFeed) reader.consume(1);
                file.lineEnded = true;
                break;
            }
            if (byte == endOfFileMarker) {
                if (reader.atFileEnd()) break;  // the marker that close writes
                appendToLine(text, std::string_view(&byte, 1));
            }
            // NUL bytes are dropped.
        }
    } catch (const std::bad_alloc&) {
        raise(errc::outOfMemory);
    }
    reader.commit();
}

}  // namespace pekemaru

// Reading one line of an input channel, in chunks of 256 bytes, giving back to the
// platform whatever was read ahead.
#include <unistd.h>

#include <cerrno>
#include <new>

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

// The bytes of a channel from its position on, one at a time, read a chunk at a time.
class ChunkReader {
  public:
    explicit ChunkReader(FileChannel& file) : file_(file), offset_(file.position) {}

    // Puts the platform position back on the channel position (the read-ahead is not
    // consumed), whether the read ends well or not.
    ~ChunkReader() {
        if (platformOffset() != file_.position) {
            ::lseek(file_.descriptor, static_cast<off_t>(file_.position), SEEK_SET);
        }
    }

    bool atFileEnd() const { return offset_ >= file_.size; }
    std::uint64_t offset() const { return offset_; }

    // The next byte, not consumed; only when !atFileEnd(). A file that has become shorter
    // than its size ends here.
    bool peek(char& byte) {
        if (next_ == filled_ && !fill()) return false;
        byte = chunk_[next_];
        return true;
    }
    void consume() {
        ++next_;
        ++offset_;
    }
    // Marks the bytes consumed so far as the channel's.
    void commit() { file_.position = offset_; }

  private:
    std::uint64_t platformOffset() const { return offset_ + (filled_ - next_); }

    bool fill() {
        ssize_t got;
        do {
            got = ::read(file_.descriptor, chunk_, chunkSize);
        } while (got < 0 && errno == EINTR);
        if (got < 0) raise(errc::deviceFailure);
        if (got == 0) {
            // Someone cut the file short: its end is here, so reading stops.
            file_.size = offset_;
            return false;
        }
        filled_ = static_cast<std::size_t>(got);
        next_ = 0;
        return true;
    }

    FileChannel& file_;
    std::uint64_t offset_;
    char chunk_[chunkSize];
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
};

}  // namespace

void FileTable::readLine(int number, std::string& line) {
    FileChannel& file = channel(number);
    if (file.mode != FileMode::Input) raise(errc::badFileMode);
    if (file.position >= file.size) raise(errc::readPastEnd);

    std::string text;
    ChunkReader reader(file);
    char byte;
    try {
        while (!reader.atFileEnd() && reader.peek(byte)) {
            reader.consume();
            if (byte == nul) continue;
            if (byte == carriageReturn) {
                // CR ends the line, and an LF right after it belongs to that line end.
                char after;
                if (!reader.atFileEnd() && reader.peek(after) && after == lineFeed) {
                    reader.consume();
                }
                break;
            }
            if (byte == endOfFileMarker && reader.atFileEnd()) break;
            if (text.size() == maxTextLength) raise(errc::textTooLong);
            text += byte;
        }
    } catch (const std::bad_alloc&) {
        raise(errc::outOfMemory);
    }
    reader.commit();
    line = std::move(text);
}

}  // namespace pekemaru

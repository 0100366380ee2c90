/*
 * Compresses a whole buffer in memory with a single zlib deflate call and gives back either the
 * complete gzip stream or nothing.
 */
#include "classroom/gzip_text.h"

#include <zlib.h>

namespace pekemaru::classroom {

std::optional<std::string> gzipped(std::string_view bytes) {
    z_stream stream{};
    // 15 bits of window, +16 for the gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return std::nullopt;
    }
    // deflateBound is the worst case for these settings, so one Z_FINISH call has room to end the
    // stream; out is cut to the written length afterwards.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace pekemaru::classroom

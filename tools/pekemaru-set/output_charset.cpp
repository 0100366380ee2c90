/*
 * Converts the tool's UTF-8 output to the locale's character set on its way to a terminal.
 * Characters gather in pending_ until a line end or a flush, and convertPending then sends them
 * through iconv to the target buffer, which must outlive this one. The locale must be set before
 * outputCodeset asks for its codeset.
 */
#include "output_charset.h"

#include <langinfo.h>

#include <cerrno>
#include <string_view>

namespace pekemaru::set_tool {

namespace {

const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

std::string outputCodeset() {
    const std::string codeset = ::nl_langinfo(CODESET);
    if (codeset.empty() || codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return {};
    return codeset;
}

CharsetOutputBuffer::CharsetOutputBuffer(std::streambuf* target, const std::string& codeset)
    : target_(target), converter_(::iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8")) {}

CharsetOutputBuffer::~CharsetOutputBuffer() {
    // Text after the last line end is still pending and needs the converter open.
    sync();
    if (converter_ != noConverter) ::iconv_close(converter_);
}

CharsetOutputBuffer::int_type CharsetOutputBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n') convertPending();
    return c;
}

int CharsetOutputBuffer::sync() {
    convertPending();
    return target_->pubsync();
}

void CharsetOutputBuffer::convertPending() {
    if (pending_.empty()) return;
    if (converter_ == noConverter) {
        target_->sputn(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        pending_.clear();
        return;
    }
    char* in = pending_.data();
    std::size_t inLeft = pending_.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = ::iconv(converter_, &in, &inLeft, &out, &outLeft);
        target_->sputn(buffer, static_cast<std::streamsize>(out - buffer));
        // E2BIG only means that the buffer is full: iconv has moved in and inLeft on, so the next
        // round continues from there with an empty buffer.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // Not UTF-8 (or cut short): the byte goes as it is.
        target_->sputc(*in);
        ++in;
        --inLeft;
    }
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    pending_.clear();
}

}  // namespace pekemaru::set_tool

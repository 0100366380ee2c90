#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pekemaru::platform {

// The character set the terminal speaks, from the locale (LC_ALL, LC_CTYPE, LANG). A
// locale without a codeset of its own (C, POSIX) or one that is not installed is taken
// as UTF-8, which is what terminals speak in practice; the codeset written in the name
// of a missing locale (ja_JP.eucJP) is used when iconv knows it.
std::string terminalCodeset();

// Conversion between the program's code page 932 and the terminal's character set.
// UTF-8 goes through the code page tables of platform/cp932.h; any other codeset
// through iconv from and to UTF-8.
class TerminalCharset {
  public:
    explicit TerminalCharset(std::string codeset);
    ~TerminalCharset();
    TerminalCharset(const TerminalCharset&) = delete;
    TerminalCharset& operator=(const TerminalCharset&) = delete;

    const std::string& codeset() const { return codeset_; }
    bool isUtf8() const { return toTerminal_ == nullptr; }

    // The terminal's bytes for one character; empty when the terminal's set cannot hold it.
    const std::string& encode(char32_t character);

    // A text in code page 932 as the terminal's bytes (characters it cannot hold become "?").
    std::string fromCp932(std::string_view cp932);

    // Takes one byte of typed text (ASCII or part of a multibyte character). Appends the
    // code page 932 bytes of each character completed by it to `cp932`; returns the number
    // of characters dropped because they are malformed or the code page cannot hold them.
    int decode(std::uint8_t byte, std::string& cp932);

    // Whether a multibyte character has begun and not yet ended.
    bool decodePending() const { return !pending_.empty(); }

    // Drops a begun character (the bytes after it will never come); returns 1 if there was one.
    int dropPending();

    // Whether the bytes 0x80..0x9F are the C1 controls themselves: no character of the set
    // holds them (EUC, ISO 8859). In UTF-8 they are continuation bytes, in Shift_JIS lead
    // bytes; UTF-8 writes the C1 controls as two bytes, 0xC2 and the control.
    bool controlBytesC1() const { return controlBytesC1_; }
    // Whether the character begun so far is the first byte of a UTF-8 C1 control.
    bool pendingC1Lead() const { return isUtf8() && pending_ == "\xC2"; }

  private:
    int decodeUtf8(std::string& cp932);
    int decodeOther(std::string& cp932);

    std::string codeset_;
    void* toTerminal_ = nullptr;  // iconv_t from UTF-8; null for a UTF-8 terminal
    void* fromTerminal_ = nullptr;
    std::unordered_map<char32_t, std::string> encoded_;
    std::string pending_;
    bool controlBytesC1_ = false;
};

}  // namespace pekemaru::platform

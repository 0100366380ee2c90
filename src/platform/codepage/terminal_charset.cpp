/*
 * Translates between the game's code page 932 text and the character set the terminal uses, with
 * UTF-8 as the form in between. The locale's character set is settled first, and whatever iconv
 * cannot handle falls back to UTF-8. Output is cut into characters, each converted once and then
 * served from a cache. Input arrives byte by byte and gathers in a pending buffer until it forms a
 * character, is found malformed, or is dropped by the caller; the decoding calls return how many
 * characters were lost.
 */
#include "platform/codepage/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/codepage/cp932.h"

namespace pekemaru::platform {

namespace {

// iconv_open reports failure as -1, not null, so a null handle is left to mean that no converter
// is held.
const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

// Case, hyphens and underscores are ignored, so "UTF-8", "utf8" and "UTF_8" all match.
bool namesUtf8(std::string_view codeset) {
    std::string folded;
    for (char c : codeset) {
        if (c != '-' && c != '_')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded == "utf8";
}

// Character sets whose characters never use the bytes 0x80..0x9F.
bool leavesC1Free(std::string_view codeset) {
    std::string folded;
    for (char c : codeset) {
        if (c != '-' && c != '_')
            folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return folded.starts_with("EUC") || folded.starts_with("ISO8859");
}

// An empty name counts as ASCII too, which is how a locale name without a codeset ends up as
// UTF-8.
bool namesAscii(std::string_view codeset) {
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII" ||
           codeset.empty();
}

// The locale name that decides the character type, as setlocale(LC_CTYPE, "") looks for it.
std::string ctypeLocaleName() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to the empty string counts as unset, and the search goes on to the next.
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

// "ja_JP.eucJP@variant" -> "eucJP".
std::string codesetInName(const std::string& name) {
    const auto dot = name.find('.');
    if (dot == std::string::npos) return {};
    // For "ja_JP.eucJP@variant" the dot is at 5 and the '@' at 11, giving 11 - 5 - 1 = 5
    // characters. Without an '@' the count is huge and substr stops at the end of the name.
    return name.substr(dot + 1, name.find('@', dot) - dot - 1);
}

iconv_t openConverter(const std::string& to, const std::string& from) {
    return iconv_open(to.c_str(), from.c_str());
}

std::string convertAll(iconv_t converter, std::string_view input) {
    // Room for escape sequences around the character: 3 bytes of UTF-8 get 3 * 4 + 16 = 28.
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // The converter is reused between calls, so any shift state left by an earlier or failed
    // conversion is cleared first.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return {};
    iconv(converter, nullptr, nullptr, &out, &outLeft);  // the shift back to the initial state
    output.resize(output.size() - outLeft);
    return output;
}

}  // namespace

std::string terminalCodeset() {
    const std::string name = ctypeLocaleName();
    std::string codeset;
    // A separate locale object is asked, so the process's own locale stays as it is. The codeset
    // is copied out before the object is freed; a locale not installed here is judged by its name
    // alone.
    if (locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0))) {
        codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    } else {
        codeset = codesetInName(name);
    }
    if (namesAscii(codeset) || namesUtf8(codeset)) return "UTF-8";
    iconv_t probe = openConverter(codeset, "UTF-8");
    if (probe == noConverter) return "UTF-8";
    iconv_close(probe);
    return codeset;
}

TerminalCharset::TerminalCharset(std::string codeset) : codeset_(std::move(codeset)) {
    if (namesUtf8(codeset_)) return;
    iconv_t to = openConverter(codeset_, "UTF-8");
    iconv_t from = openConverter("UTF-8", codeset_);
    // Both directions are needed: if either is missing, the one that did open is closed and the
    // terminal is treated as UTF-8.
    if (to == noConverter || from == noConverter) {
        if (to != noConverter) iconv_close(to);
        if (from != noConverter) iconv_close(from);
        codeset_ = "UTF-8";
        return;
    }
    toTerminal_ = to;
    fromTerminal_ = from;
    controlBytesC1_ = leavesC1Free(codeset_);
}

TerminalCharset::~TerminalCharset() {
    if (toTerminal_ != nullptr) iconv_close(static_cast<iconv_t>(toTerminal_));
    if (fromTerminal_ != nullptr) iconv_close(static_cast<iconv_t>(fromTerminal_));
}

// A character the terminal cannot show is cached as an empty string, so it too is converted only
// once.
const std::string& TerminalCharset::encode(char32_t character) {
    auto found = encoded_.find(character);
    if (found != encoded_.end()) return found->second;
    std::string bytes = utf8Encode(character);
    if (!isUtf8()) bytes = convertAll(static_cast<iconv_t>(toTerminal_), bytes);
    return encoded_.emplace(character, std::move(bytes)).first->second;
}

std::string TerminalCharset::fromCp932(std::string_view cp932) {
    std::string out;
    while (!cp932.empty()) {
        const int length = characterLength(cp932);
        const auto first = static_cast<std::uint8_t>(cp932[0]);
        const char32_t character = length == 2
                                       ? decodePair(first, static_cast<std::uint8_t>(cp932[1]))
                                       : decodeByte(first);
        const std::string& bytes = encode(character);
        out += bytes.empty() ? std::string("?") : bytes;
        cp932.remove_prefix(static_cast<std::size_t>(length));
    }
    return out;
}

int TerminalCharset::decode(std::uint8_t byte, std::string& cp932) {
    pending_ += static_cast<char>(byte);
    return isUtf8() ? decodeUtf8(cp932) : decodeOther(cp932);
}

// However many bytes were waiting, they count as one lost character.
int TerminalCharset::dropPending() {
    const bool had = !pending_.empty();
    pending_.clear();
    return had ? 1 : 0;
}

int TerminalCharset::decodeUtf8(std::string& cp932) {
    const auto lead = static_cast<std::uint8_t>(pending_[0]);
    // Stays 1 for ASCII and for bytes that cannot start a character (0x80..0xC1, 0xF5 and up); the
    // latter fail the check below at once.
    std::size_t expected = 1;
    if (lead >= 0xF0 && lead <= 0xF4) {
        expected = 4;
    } else if (lead >= 0xE0) {
        expected = lead <= 0xEF ? 3 : 1;
    } else if (lead >= 0xC2) {
        expected = 2;
    }
    int dropped = 0;
    // A byte that cannot continue the character ends it as malformed and starts anew.
    if (pending_.size() > 1 && (static_cast<std::uint8_t>(pending_.back()) & 0xC0) != 0x80) {
        const char restart = pending_.back();
        pending_.clear();
        dropped = 1;
        if (static_cast<std::uint8_t>(restart) < 0x80) {
            cp932 += restart;
            return dropped;
        }
        // The restarting byte is now alone in the buffer, so this recursion goes one level deep at
        // most. After E3 81, a byte E3 drops one character and waits for two more bytes.
        pending_ += restart;
        return dropped + decodeUtf8(cp932);
    }
    if (pending_.size() < expected) return dropped;
    const Utf8Character decoded = utf8Decode(pending_);
    // A malformed sequence also decodes to U+FFFD, so that character is accepted only when its own
    // three bytes were received.
    const bool wellFormed =
        decoded.length == static_cast<int>(pending_.size()) &&
        !(decoded.character == replacementCharacter && pending_ != "\xEF\xBF\xBD");
    pending_.clear();
    // C1 controls would reach the game as bytes of half-width katakana.
    if (!wellFormed || (decoded.character >= 0x80 && decoded.character < 0xA0)) return dropped + 1;
    const std::string bytes = encodeCp932(decoded.character);
    if (bytes.empty()) return dropped + 1;
    cp932 += bytes;
    return dropped;
}

int TerminalCharset::decodeOther(std::string& cp932) {
    iconv_t converter = static_cast<iconv_t>(fromTerminal_);
    char utf8[16];
    char* in = pending_.data();
    std::size_t inLeft = pending_.size();
    char* out = utf8;
    std::size_t outLeft = sizeof utf8;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    // The pending bytes are converted again from the start with each new byte. In EUC-JP, A4 alone
    // is incomplete and stays; A2 then completes U+3042, appended as 82 A0. At eight bytes an
    // unfinished sequence is given up.
    if (result == static_cast<std::size_t>(-1) && errno == EINVAL && pending_.size() < 8) {
        return 0;  // the character goes on in the next byte
    }
    const bool converted = result != static_cast<std::size_t>(-1) && inLeft == 0;
    pending_.clear();
    if (!converted) return 1;
    std::string_view text(utf8, sizeof utf8 - outLeft);
    int dropped = 0;
    // One sequence may convert to several code points, so each is encoded, or counted as dropped,
    // on its own.
    while (!text.empty()) {
        const Utf8Character decoded = utf8Decode(text);
        const std::string bytes = encodeCp932(decoded.character);
        if (bytes.empty()) {
            ++dropped;
        } else {
            cp932 += bytes;
        }
        text.remove_prefix(static_cast<std::size_t>(decoded.length));
    }
    return dropped;
}

}  // namespace pekemaru::platform

/*
 * Converts text between code page 932 and UTF-8, and full-width katakana to half-width bytes.
 * Decoding runs from cp932ToUtf8 through characterLength, which splits the bytes, to decodePair or
 * decodeByte, which read one table shared by the whole process. A row of that table is filled
 * under a mutex at its first lookup and published by an atomic flag, so later lookups take no
 * lock. Encoding splits the text with utf8Decode and hands each character to encodeCp932, which
 * keeps its own iconv descriptor. Failure travels as replacementCharacter when decoding and as an
 * empty string when encoding.
 */
#include "platform/codepage/cp932.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace pekemaru::platform {
namespace {

constexpr int firstTrail = 0x40;
constexpr int lastTrail = 0xFC;

// Converts `in` with the descriptor; false when iconv refuses any of it.
bool convert(iconv_t cd, std::string_view in, std::string& out) {
    // The descriptor is reused, so a conversion that failed halfway must not leave its state to
    // the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string input(in);
    char inBuffer[16];
    char outBuffer[16];
    if (input.size() > sizeof inBuffer) return false;
    input.copy(inBuffer, input.size());
    char* inPtr = inBuffer;
    std::size_t inLeft = input.size();
    char* outPtr = outBuffer;
    std::size_t outLeft = sizeof outBuffer;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    // A call without input flushes what iconv still holds back; only then is the output complete.
    // `out` is assigned after both calls succeed, so a failure leaves it unchanged.
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.assign(outBuffer, static_cast<std::size_t>(outPtr - outBuffer));
    return true;
}

struct Descriptor {
    iconv_t cd;
    Descriptor(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Descriptor() {
        if (valid()) iconv_close(cd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    bool valid() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// 31 + 29 = 60 rows.
constexpr int leadBytes = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);

// The lead bytes numbered from 0, without the gap between them.
constexpr std::size_t leadIndex(std::uint8_t lead) {
    // 0x81 gives 0, 0x9F gives 30, 0xE0 gives 31 and 0xFC gives 59. Any byte below 0x81 would wrap
    // around to a huge index, so callers check isLeadByte first.
    return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + (0x9Fu - 0x81u + 1);
}

// Every code decoded once: the 256 single bytes at first use, and the 189 trail bytes of a
// lead byte when a code of that lead byte is first looked up. iconv takes microseconds per
// call and a screen uses a few of the 60 rows, so rows nobody asks for are never decoded.
// Every character of the code page is in the Basic Multilingual Plane: 16 bits hold it,
// and rows only for the lead bytes keep the table at 30 KB, a few pages of the terminal
// game.
class DecodeTable {
  public:
    DecodeTable()
        : toUtf8_("UTF-8", "CP932"),
          pairs_(leadBytes * 256, static_cast<char16_t>(replacementCharacter)) {
        // Lead bytes and bytes that iconv refuses keep this value, which is how decodeByte reports
        // them.
        single_.fill(replacementCharacter);
        if (!toUtf8_.valid()) {
            // Without iconv's table at least ASCII shows.
            for (int b = 0; b < 0x80; ++b)
                single_[static_cast<std::size_t>(b)] = char32_t(b);
            return;
        }
        std::string out;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            if (isLeadByte(byte)) continue;
            const char in = static_cast<char>(byte);
            if (convert(toUtf8_.cd, std::string_view(&in, 1), out)) {
                single_[byte] = utf8Decode(out).character;
            }
        }
    }

    char32_t single(std::uint8_t byte) const { return single_[byte]; }

    // `lead` is a lead byte.
    char32_t pair(std::uint8_t lead, std::uint8_t trail) {
        const std::size_t row = leadIndex(lead);
        // The acquire pairs with the release store at the end of decodeRow: a thread that sees
        // true also sees the finished row and may read it without the mutex.
        if (!rowDecoded_[row].load(std::memory_order_acquire)) decodeRow(lead);
        return pairs_[row * 256 + trail];
    }

  private:
    // One thread at a time: the descriptor keeps a state, and a row is written once.
    void decodeRow(std::uint8_t lead) {
        const std::size_t row = leadIndex(lead);
        const std::lock_guard<std::mutex> lock(decoding_);
        // Another thread may have decoded the row while this one waited for the lock. Relaxed is
        // enough here because the mutex already orders the two.
        if (rowDecoded_[row].load(std::memory_order_relaxed)) return;
        // Without a descriptor the row keeps its replacement characters and is still marked
        // decoded, so later lookups do not come back here.
        if (toUtf8_.valid()) {
            std::string out;
            for (int trail = firstTrail; trail <= lastTrail; ++trail) {
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                if (!convert(toUtf8_.cd, std::string_view(in, 2), out)) continue;
                const Utf8Character c = utf8Decode(out);
                // The first character must use up the whole output: a pair that converts to
                // several code points stays undecodable, and the upper bound keeps the cast to 16
                // bits lossless.
                if (c.length == static_cast<int>(out.size()) && c.character <= 0xFFFF) {
                    pairs_[row * 256 + static_cast<std::size_t>(trail)] =
                        static_cast<char16_t>(c.character);
                }
            }
        }
        rowDecoded_[row].store(true, std::memory_order_release);
    }

    Descriptor toUtf8_;
    std::array<char32_t, 256> single_{};
    // A full 256 entries per row, more than there are trail bytes, so any second byte is a valid
    // index; those outside firstTrail..lastTrail still hold replacementCharacter.
    std::vector<char16_t> pairs_;  // (leadIndex(lead) * 256 + trail)
    std::array<std::atomic<bool>, leadBytes> rowDecoded_{};
    std::mutex decoding_;
};

DecodeTable& decodeTable() {
    // Built by the first lookup; the language makes concurrent first calls wait until the
    // constructor is done.
    static DecodeTable table;
    return table;
}

// Full-width forms of the half-width katakana 0xA1..0xDF, in byte order.
constexpr std::array<char32_t, 63> fullWidthOfHalfWidth{{
    U'。', U'「', U'」', U'、', U'・', U'ヲ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ャ', U'ュ',
    U'ョ', U'ッ', U'ー', U'ア', U'イ', U'ウ', U'エ', U'オ', U'カ', U'キ', U'ク', U'ケ', U'コ',
    U'サ', U'シ', U'ス', U'セ', U'ソ', U'タ', U'チ', U'ツ', U'テ', U'ト', U'ナ', U'ニ', U'ヌ',
    U'ネ', U'ノ', U'ハ', U'ヒ', U'フ', U'ヘ', U'ホ', U'マ', U'ミ', U'ム', U'メ', U'モ', U'ヤ',
    U'ユ', U'ヨ', U'ラ', U'リ', U'ル', U'レ', U'ロ', U'ワ', U'ン', U'゛', U'゜',
}};

constexpr std::uint8_t voicedMark = 0xDE;
constexpr std::uint8_t semiVoicedMark = 0xDF;

}  // namespace

char32_t decodeByte(std::uint8_t byte) {
    return decodeTable().single(byte);
}

char32_t decodePair(std::uint8_t lead, std::uint8_t trail) {
    // Must come before the lookup, since leadIndex has no row for other bytes.
    if (!isLeadByte(lead)) return replacementCharacter;
    return decodeTable().pair(lead, trail);
}

int characterLength(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if (!isLeadByte(lead) || bytes.size() < 2) return 1;
    const auto trail = static_cast<std::uint8_t>(bytes[1]);
    // Only an ASCII second byte needs the table. 0x81 0x20 does not decode, so the length is 1 and
    // the space survives; an undecodable pair with a second byte from 0x80 up is taken whole and
    // becomes a single U+FFFD.
    if (trail < 0x80 && decodePair(lead, trail) == replacementCharacter) return 1;
    return 2;
}

std::string cp932ToUtf8(std::string_view cp932) {
    std::string out;
    // An estimate: a two-byte code takes at most three bytes of UTF-8, but a half-width katakana
    // byte also becomes three, so the string may still grow.
    out.reserve(cp932.size() * 3 / 2);
    while (!cp932.empty()) {
        const int length = characterLength(cp932);
        const auto first = static_cast<std::uint8_t>(cp932[0]);
        const char32_t c = length == 2 ? decodePair(first, static_cast<std::uint8_t>(cp932[1]))
                                       : decodeByte(first);
        out += utf8Encode(c);
        cp932.remove_prefix(static_cast<std::size_t>(length));
    }
    return out;
}

std::string encodeCp932(char32_t character) {
    // ASCII is the same in both encodings and works even if iconv has no CP932.
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    static const Descriptor fromUtf8("CP932", "UTF-8");
    if (!fromUtf8.valid() || character == replacementCharacter) return {};
    const std::string utf8 = utf8Encode(character);
    std::string out;
    if (!convert(fromUtf8.cd, utf8, out)) return {};
    return out;
}

std::string utf8ToCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const Utf8Character c = utf8Decode(utf8);
        // A malformed sequence has length 1, so decoding resumes at the very next byte. A real
        // U+FFFD in the text is dropped here too.
        if (c.character != replacementCharacter) out += encodeCp932(c.character);
        utf8.remove_prefix(static_cast<std::size_t>(c.length));
    }
    return out;
}

std::string cp932(std::u8string_view utf8) {
    return utf8ToCp932(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

std::optional<std::uint8_t> halfWidthKatakanaByte(char32_t fullWidth) {
    for (std::size_t i = 0; i < fullWidthOfHalfWidth.size(); ++i) {
        // The position gives the byte: ー is entry 15, so 0xA1 + 15 = 0xB0.
        if (fullWidthOfHalfWidth[i] == fullWidth) return static_cast<std::uint8_t>(0xA1 + i);
    }
    return std::nullopt;
}

std::string halfWidthKatakana(char32_t fullWidth) {
    // Plain and small kana and the punctuation end here, so the code below sees only characters
    // without a byte of their own.
    if (const auto byte = halfWidthKatakanaByte(fullWidth)) {
        return std::string(1, static_cast<char>(*byte));
    }
    // Voiced kana follow their plain kana in the code chart: ガ is カ + 1, パ is ハ + 2.
    std::uint8_t mark = 0;
    char32_t base = 0;
    // ヴ, ヷ and ヺ lie apart from their plain kana in the code chart, so the arithmetic below cannot
    // find their base.
    if (fullWidth == U'ヴ') {
        base = U'ウ';
        mark = voicedMark;
    } else if (fullWidth == U'ヷ' || fullWidth == U'ヺ') {
        base = fullWidth == U'ヷ' ? U'ワ' : U'ヲ';
        mark = voicedMark;
    } else if ((fullWidth >= U'ガ' && fullWidth <= U'ド') ||
               (fullWidth >= U'バ' && fullWidth <= U'ポ')) {
        // From カ the kana come in pairs (plain, voiced), from ハ in threes (plain, voiced,
        // semi-voiced).
        const bool inHaRow = fullWidth >= U'ハ';
        const int step = inHaRow ? 3 : 2;
        const char32_t rowStart = inHaRow ? U'ハ' : U'カ';
        const int offset = static_cast<int>(fullWidth - rowStart);
        // ッ (between チ and ツ) shifts the た row by one.
        const int shifted = (!inHaRow && fullWidth > U'ッ') ? offset - 1 : offset;
        // The remainder is the distance back to the plain kana. ヅ is カ + 26, shifted to 25, and 25
        // % 2 = 1 leads to ツ. ポ is ハ + 14, and 14 % 3 = 2 leads to ホ with the semi-voiced mark,
        // giving 0xCE 0xDF.
        const int kind = shifted % step;
        if (kind == 0) return {};
        base = fullWidth - static_cast<char32_t>(kind);
        mark = kind == 1 ? voicedMark : semiVoicedMark;
    } else {
        return {};
    }
    const auto baseByte = halfWidthKatakanaByte(base);
    if (!baseByte) return {};
    return std::string{static_cast<char>(*baseByte), static_cast<char>(mark)};
}

std::string utf8Encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The top four bits go into the lead byte and six into each byte after it: U+30AC becomes
        // 0xE3 0x82 0xAC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Recurses once at most, as U+FFFD takes the three-byte branch.
        return utf8Encode(replacementCharacter);
    }
    return out;
}

Utf8Character utf8Decode(std::string_view s) {
    // Length 0 would not advance a loop, so callers that walk a text stop when it is empty.
    if (s.empty()) return {0, 0};
    const auto b0 = static_cast<std::uint8_t>(s[0]);
    if (b0 < 0x80) return {b0, 1};
    // Lead byte: sequence length, payload bits, smallest code point of that length.
    struct Form {
        std::uint8_t mask, value, bits;
        int length;
        char32_t minimum;
    };
    static constexpr Form forms[] = {
        {0xE0, 0xC0, 0x1F, 2, 0x80}, {0xF0, 0xE0, 0x0F, 3, 0x800}, {0xF8, 0xF0, 0x07, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : forms) {
        if ((b0 & f.mask) == f.value) form = &f;
    }
    // A stray continuation byte (0x80..0xBF) or a byte from 0xF8 up matches no form.
    if (form == nullptr) return {replacementCharacter, 1};
    const int length = form->length;
    const char32_t minimum = form->minimum;
    char32_t c = b0 & form->bits;
    // Checked before the loop, which reads up to s[length - 1].
    if (s.size() < static_cast<std::size_t>(length)) return {replacementCharacter, 1};
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
        // Only the lead byte is given up: 0xE3 0x41 yields U+FFFD and then the letter A.
        if ((b & 0xC0) != 0x80) return {replacementCharacter, 1};
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (0xC0 0x80 would give 0, below the minimum 0x80), surrogates and
    // values beyond Unicode's last code point.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {replacementCharacter, 1};
    }
    return {c, length};
}

}  // namespace pekemaru::platform

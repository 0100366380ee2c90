/*
 * Turns a compiled gettext catalogue into a table from error number to explanation text. load()
 * reads the whole file into memory, and MessageCatalog walks its two parallel string tables,
 * keeping entries whose key is a decimal error number and cutting their texts to fit. A file that
 * is absent or malformed gives a provider without texts rather than an error. text() then answers
 * from the table alone, without going back to the file.
 */
#include "runtime/error_texts.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/installation.h"
#include "base/text.h"

namespace pekemaru {

namespace {

// The texts' buffer holds 128 bytes with the terminating zero.
constexpr std::size_t maxExplanationLength = 127;

// A compiled gettext catalogue: a header, then two tables of (length, offset) pairs, one
// for the original strings and one for their translations.
class MessageCatalog {
  public:
    explicit MessageCatalog(std::string bytes) : bytes_(std::move(bytes)) {}

    bool read(std::unordered_map<ErrorNumber, std::string>& texts) const {
        const std::optional<std::uint32_t> magic = word(0);
        if (!magic) return false;
        // word() starts out reading little-endian, so a big-endian file shows its magic number
        // reversed; from here on each word is read in the other order.
        if (*magic == 0xde120495u) {
            swapped_ = true;
        } else if (*magic != 0x950412deu) {
            return false;
        }
        const auto count = word(8);
        const auto originals = word(12);
        const auto translations = word(16);
        if (!count || !originals || !translations) return false;
        for (std::uint32_t i = 0; i < *count; ++i) {
            // The 8ull keeps the sum in 64 bits, so a huge count or table offset cannot wrap round
            // to a valid position; word() refuses it instead.
            const auto key = string(*originals + 8ull * i);
            const auto value = string(*translations + 8ull * i);
            if (!key || !value) return false;
            if (const auto number = errorNumber(*key)) texts[*number] = shorten(*value);
        }
        return true;
    }

  private:
    std::optional<std::uint32_t> word(std::uint64_t at) const {
        if (at + 4 > bytes_.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes_[at + static_cast<std::size_t>(i)]);
            // The bytes 4C 00 00 00 give 76 as they stand, and 00 00 00 4C gives 76 when swapped.
            value |= static_cast<std::uint32_t>(byte) << (swapped_ ? 8 * (3 - i) : 8 * i);
        }
        return value;
    }

    std::optional<std::string_view> string(std::uint64_t entry) const {
        const auto length = word(entry);
        const auto offset = word(entry + 4);
        if (!length || !offset || std::uint64_t{*offset} + *length > bytes_.size()) {
            return std::nullopt;
        }
        return std::string_view(bytes_).substr(*offset, *length);
    }

    // Keys are error numbers written in decimal; the catalogue's header (the empty key)
    // and anything else are skipped.
    static std::optional<ErrorNumber> errorNumber(std::string_view key) {
        // Five digits reach at most 99999, so the sum below cannot overflow before the range test.
        if (key.empty() || key.size() > 5) return std::nullopt;
        std::uint32_t number = 0;
        for (const char digit : key) {
            if (digit < '0' || digit > '9') return std::nullopt;
            number = number * 10 + static_cast<std::uint32_t>(digit - '0');
        }
        if (number == 0 || number > 65535) return std::nullopt;
        return static_cast<ErrorNumber>(number);
    }

    // At most 127 bytes, never ending inside a double-byte character.
    static std::string shorten(std::string_view text) {
        std::size_t end = 0;
        while (end < text.size()) {
            const std::size_t length =
                isLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
            // After 126 bytes a double-byte character would reach 128, so the text ends at 126.
            if (end + length > maxExplanationLength) break;
            end += length;
        }
        return std::string(text.substr(0, end));
    }

    std::string bytes_;
    mutable bool swapped_ = false;
};

}  // namespace

ErrorTextProvider ErrorTextProvider::load(const std::string& path) {
    ErrorTextProvider provider;
    std::ifstream file(path, std::ios::binary);
    if (!file) return provider;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // read() may fail after storing some entries; they are dropped so that no partial table
    // remains.
    if (!MessageCatalog(std::move(bytes).str()).read(provider.texts_)) provider.texts_.clear();
    return provider;
}

std::string ErrorTextProvider::installedCatalogPath() {
    const std::filesystem::path& program = installation::programFile();
    if (program.empty()) return {};
    return (installation::catalogueFolder(program) / "ja" / "LC_MESSAGES" / "pekemaru.mo").string();
}

// The view points into this provider's table and must not outlive it; an unknown number gives an
// empty view.
std::string_view ErrorTextProvider::text(ErrorNumber number) const {
    const auto found = texts_.find(number);
    return found == texts_.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace pekemaru

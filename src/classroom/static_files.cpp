/*
 * Reads an installation folder into memory as a map from URL path to file, with each file's
 * content type, hash and, where it pays, gzip form made in advance. The walk filters by name, then
 * by kind and extension, and what passes goes through staticFile. Files that cannot be read or are
 * too large are left out without an error.
 */
#include "classroom/static_files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "classroom/gzip_text.h"
#include "classroom/regular_file.h"

namespace pekemaru::classroom {

namespace {

// Refusing a leading '.' keeps out "..", as well as hidden files and folders.
bool plainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

// Text that gzip shrinks by less than this is sent as it is.
constexpr std::size_t gzipGain = 256;

// The "text/" types are matched by prefix because they carry a charset; the other two are compared
// whole.
bool textType(std::string_view type) {
    return type.starts_with("text/") || type == "application/json" || type == "image/svg+xml";
}

}  // namespace

std::string contentHash(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        // Without the cast, a byte of 0x80 or more could be sign-extended and flip the hash's
        // upper bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the last digit backwards, so leading zeros stay: 0x1a would end as
    // "000000000000001a".
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[static_cast<std::size_t>(i)] = digits[hash & 15];
    return text;
}

StaticFile staticFile(std::string contentType, std::string bytes) {
    StaticFile file{std::move(contentType), std::move(bytes), {}, {}};
    // Hashes file.bytes, as the parameter has been moved from by now.
    file.hash = contentHash(file.bytes);
    if (textType(file.contentType)) {
        // For 10000 bytes, a gzip form of 9743 is kept and one of 9744 is not, since 9744 + 256 is
        // not below 10000.
        if (std::optional<std::string> small = gzipped(file.bytes);
            small && small->size() + gzipGain < file.bytes.size()) {
            file.gzipped = std::move(*small);
        }
    }
    return file;
}

std::string contentTypeOf(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".json", "application/json"},
        {".wasm", "application/wasm"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wav", "audio/wav"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto& [extension, type] : types) {
        // The name must be longer than the extension, so a bare ".js" has no type. The comparison
        // is case-sensitive: "a.PNG" has none either.
        if (name.size() > extension.size() && name.ends_with(extension)) return std::string(type);
    }
    return {};
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t limit) {
    return readRegularFile(file.string(), limit, true);
}

std::map<std::string, StaticFile, std::less<>> loadStaticFiles(const std::filesystem::path& folder,
                                                               const std::string& urlPrefix) {
    std::map<std::string, StaticFile, std::less<>> files;
    std::error_code error;
    auto walk = std::filesystem::recursive_directory_iterator(
        folder, std::filesystem::directory_options::none, error);
    // A folder that cannot be opened gives an empty map.
    if (error) return files;
    for (auto entry = std::filesystem::begin(walk); entry != std::filesystem::end(walk);
         entry.increment(error)) {
        if (error) break;
        const std::filesystem::path relative = entry->path().lexically_relative(folder);
        bool plain = true;
        // Every part below the folder is checked, directories included; the folder's own path may
        // hold any characters.
        for (const auto& part : relative)
            plain = plain && plainName(part.string());
        if (!plain) {
            // Keeps the walk out of a refused directory, whose contents would all be refused
            // anyway.
            if (entry->is_directory(error)) entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_regular_file(error)) continue;
        const std::string type = contentTypeOf(relative.filename().string());
        if (type.empty()) continue;
        std::optional<std::string> bytes = readWholeFile(entry->path(), 32 << 20);
        if (!bytes) continue;
        // With the prefix "/app", js/a.js is found under "/app/js/a.js".
        files[urlPrefix + "/" + relative.generic_string()] = staticFile(type, std::move(*bytes));
    }
    return files;
}

}  // namespace pekemaru::classroom

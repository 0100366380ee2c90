#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pekemaru::classroom {

struct StaticFile {
    std::string contentType;
    std::string bytes;
    std::string hash;     // contentHash(bytes): the strong validator, and the version in URLs
    std::string gzipped;  // the bytes gzipped, made at start for text; empty where it does not help
};

// A file to serve: its hash made, and its gzip form for a text type when that is smaller.
StaticFile staticFile(std::string contentType, std::string bytes);

// 16 hex digits of the 64-bit FNV-1a hash of `bytes` (tools/make-web-font computes the same
// for the font's URL).
std::string contentHash(std::string_view bytes);

// The files a server serves from its installation, read once at start: every regular file
// under `folder` whose path is made of plain names (letters, digits, '-', '_' and
// '.', never first) and ends in a known extension, by the URL path "/" + its path there. What is
// served is thus fixed when the server starts, and a request names a file only by matching one
// exactly.
std::map<std::string, StaticFile, std::less<>> loadStaticFiles(const std::filesystem::path& folder,
                                                               const std::string& urlPrefix);

// The content type of a file by its extension; empty for one that is not served.
std::string contentTypeOf(std::string_view name);

// A whole file, or nullopt when it cannot be read or is larger than `limit`.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::size_t limit);

}  // namespace pekemaru::classroom

/*
 * Reads a whole file into a string: it asks for the size first, then fills a buffer of that length
 * in binary mode, so no byte is translated.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace pekemaru::testing {

// The file's bytes; empty when it is missing.
inline std::string fileBytes(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return {};
    std::string bytes(size, '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

}  // namespace pekemaru::testing

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pekemaru::classroom {

// `bytes` as a gzip stream (RFC 1952) at the best compression, or nullopt when zlib fails.
std::optional<std::string> gzipped(std::string_view bytes);

}  // namespace pekemaru::classroom

#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pekemaru::classroom {

// Opens `path` for reading only when it is a regular file: the open waits for nothing (a
// named pipe or a device planted under the name cannot hold the server), and with
// `followLinks` false a symbolic link is refused too. The descriptor, or -1.
int openRegularFile(const std::string& path, bool followLinks);

// The whole of an open regular file, at most `limit` bytes; nullopt when it is larger or
// cannot be read. The descriptor is closed.
std::optional<std::string> readOpenedFile(int fd, std::size_t limit);

// Both of the above.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           bool followLinks);

}  // namespace pekemaru::classroom

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pekemaru {

// The files beside a shared file that its rewrite needs: the temporary file that takes
// its place, and the copy that keeps a damaged file's bytes. `stem` is the shared file's
// name without its extension ("RANK" for RANK.DAT). None of these names matches a question
// set's pattern.

// The temporary file of this process's rewrites: the stem, its process number, ".NEW".
std::string temporaryNameFor(std::string_view stem);

// Removes the temporary files of the stem left by programs that ended during a rewrite
// (the stem's ".NEW" of earlier versions included). Only while the FolderLock is held:
// then no live program has one.
void removeTemporaryLeftovers(std::string_view stem);

// Keeps the bytes of `name` under the first name "<stem>-<n>.BAD" (n from 1) that no file
// holds yet, without copying when the file system allows a second name for the file.
// Gives that name; raises the file system's error when no copy can be made.
std::string keepDamagedCopy(std::string_view name, std::string_view stem);

// Which file a name stands for now, to see whether another program replaced it.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identifyFile(std::string_view name);

}  // namespace pekemaru

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pekemaru {

class FileTable;

// The files beside a shared file that its rewrite needs: the temporary file that takes
// its place, and the copy that keeps a damaged file's bytes. `stem` is the shared file's
// name without its extension ("RANK" for RANK.DAT). None of these names matches a question
// set's pattern.

// The temporary file of this process's rewrites: "<stem>.<pid>.<start>.<boot>.<n>.NEW",
// with this process's mark (process_mark.h) and n counting the tries from 1, since a name
// that some file already holds is never opened but passed over.
std::string temporaryNameFor(std::string_view stem, int attempt = 1);

// Names passed over before the creation gives up (raising 64): each one taken means that
// some file was put at a name only this process uses.
inline constexpr int temporaryNameAttempts = 100;

// Creates a temporary file of the stem under the first of this process's names that no
// file holds, new (a symbolic link planted there is never followed), and opens it for
// appending on `channel`. Gives its name.
std::string createTemporaryFile(FileTable& files, std::string_view stem, int channel);

// Removes the temporary files of the stem that programs left behind when they ended during
// a rewrite. Holding the folder's lock exclusively, every file whose program is not known
// to run, the names of earlier versions ("<stem>.NEW", "<stem>.<pid>.NEW") included;
// without it (a folder whose file system has no locks) only the files whose program is
// known to have ended, since a running program may be rewriting at this moment.
void removeTemporaryLeftovers(std::string_view stem, bool exclusive);

// Where the folder cannot be locked: waits until no other program is rewriting a file of
// the stem, as their temporary files tell (one of a program known to have ended does not
// count), first long enough for a program that has just read the file to have made its
// temporary file, and at most about a second in all.
void awaitOtherRewrites(std::string_view stem);

// Keeps the bytes of `name` under the name "<stem>-<n>.BAD": the copy that already holds
// those very bytes, else the first such name that no file holds yet (n from 1). A plain
// file gets a second name without a copy where the file system allows; the file behind a
// symbolic link is copied, so that the copy keeps the bytes whatever becomes of the link.
// Gives that name; raises the file system's error when no copy can be made.
std::string keepDamagedCopy(std::string_view name, std::string_view stem);

// Whether `name` is there as something other than a plain file that could be read: a
// folder, a named pipe, a device, or a link to one of those.
bool standsForNoFile(std::string_view name);

// Moves a folder at `name` (not a link to one) whole to the first "<stem>-<n>.BAD" that no
// file holds, so that a file can take the name; gives that name, or nothing when `name` is
// no folder. Raises the file system's error when it cannot be moved.
std::string moveFolderAside(std::string_view name, std::string_view stem);

// Which file a name stands for now, to see whether another program replaced it.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identifyFile(std::string_view name);

}  // namespace pekemaru

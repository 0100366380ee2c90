#pragma once

#include <string>
#include <string_view>

namespace pekemaru {

// A file name as the file system knows it.
struct ResolvedName {
    std::string path;     // the name to hand to the file system
    bool exists = false;  // whether a file (or directory) of that name is there
};

// Resolves `name` on a case-sensitive file system for files made where case does not
// matter: the exact name when it exists; otherwise the one entry of the same directory
// whose name equals it ignoring ASCII case; otherwise the exact name, missing. Two or more
// case variants and no exact entry raise 55. A name that cannot be resolved is missing.
ResolvedName resolveName(std::string_view name);

// The absolute form of a resolved path, for comparing the files of two names: the real
// path of its directory, a slash, and the last component as it stands.
std::string absolutePath(const std::string& path);

// Whether two names are equal when ASCII letters are compared without case; a double-byte
// character (code page 932) is compared whole, so its trail byte is never folded.
bool equalIgnoringCase(std::string_view left, std::string_view right);

// Whether `name` matches `pattern`, where "*" stands for any run of characters and "?" for
// any one character (a double-byte character counts as one); letters match without case.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// The directory part of a name, "." when it has none, and the last component.
std::string directoryOf(std::string_view name);
std::string_view lastComponentOf(std::string_view name);

}  // namespace pekemaru

/*
 * Turns a name into the path that is really on disk, and compares and matches names one character
 * at a time. resolveName first tries the name as given with a single stat; only when that fails
 * does it scan the directory named by directoryOf and test entries with equalIgnoringCase. That
 * test and matchesWildcard share sameCharacter, so both step over double-byte characters whole. No
 * state is kept between calls, so a result describes the disk only as it was when looked at.
 */
#include "files/name_resolution.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "base/run_error.h"
#include "base/text.h"

namespace pekemaru {

namespace {

char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes of the character starting at `i`: 2 for a lead byte with its trail byte, else 1.
std::size_t characterLength(std::string_view text, std::size_t i) {
    // A lead byte that ends the text has no trail byte and counts as one, which keeps callers from
    // reading past the end.
    return (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

// Whether the characters at left[i] and right[j] are equal ignoring ASCII case; sets `length`
// to the bytes they take.
bool sameCharacter(std::string_view left, std::size_t i, std::string_view right, std::size_t j,
                   std::size_t& length) {
    length = characterLength(left, i);
    if (length != characterLength(right, j)) return false;
    if (length == 2) return left[i] == right[j] && left[i + 1] == right[j + 1];
    return foldCase(left[i]) == foldCase(right[j]);
}

bool pathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

struct DirectoryCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool equalIgnoringCase(std::string_view left, std::string_view right) {
    // Equal characters take equal bytes, so sizes must agree; this also lets one index serve both
    // names.
    if (left.size() != right.size()) return false;
    std::size_t length = 0;
    for (std::size_t i = 0; i < left.size(); i += length) {
        if (!sameCharacter(left, i, right, i, length)) return false;
    }
    return true;
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    // Only the latest "*" is remembered: "*AB" against "aab" matches "a", fails on the second "a",
    // then restarts with the star holding one character and matches "ab".
    std::size_t starPattern = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        std::size_t length = 0;
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(name, n);
        } else if (p < pattern.size() && sameCharacter(pattern, p, name, n, length)) {
            p += length;
            n += length;
        } else if (starPattern != std::string_view::npos) {
            // Let the last "*" take one more character and try again from there.
            p = starPattern + 1;
            starName += characterLength(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string directoryOf(std::string_view name) {
    // A byte search is enough, as no trail byte of code page 932 equals a slash.
    std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(name.substr(0, slash));
}

std::string_view lastComponentOf(std::string_view name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

ResolvedName resolveName(std::string_view name) {
    // The file system ends a name at its first NUL: such a name would reach another file.
    if (name.find('\0') != std::string_view::npos) raise(errc::badFileName);
    ResolvedName exact{std::string(name), false};
    if (pathExists(exact.path)) {
        exact.exists = true;
        return exact;
    }
    std::string_view last = lastComponentOf(name);
    if (last.empty() || last == "." || last == "..") return exact;

    std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(directoryOf(name).c_str()));
    if (!dir) return exact;
    std::string variant;
    int variants = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view entryName = entry->d_name;
        if (entryName == last) return exact;  // the exact entry is there, if unusable
        if (equalIgnoringCase(entryName, last)) {
            ++variants;
            variant = entryName;
        }
    }
    // Decided only after the whole scan, since an exact entry may come after its variants.
    if (variants > 1) raise(errc::badFileName);
    if (variants == 0) return exact;
    // The directory part keeps its slash: "data/Rank.dat" with the entry "RANK.DAT" gives
    // "data/RANK.DAT".
    ResolvedName resolved{std::string(name.substr(0, name.size() - last.size())) + variant, false};
    resolved.exists = pathExists(resolved.path);
    return resolved;
}

std::string absolutePath(const std::string& path) {
    std::string_view last = lastComponentOf(path);
    char buffer[PATH_MAX];
    // Only the directory has to exist, so a file not yet created still gets an absolute path.
    if (!::realpath(directoryOf(path).c_str(), buffer)) return path;
    std::string absolute = buffer;
    // The root already ends in a slash.
    if (absolute.back() != '/') absolute += '/';
    absolute += last;
    return absolute;
}

}  // namespace pekemaru

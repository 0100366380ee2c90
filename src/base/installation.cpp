/*
 * Finds the running program's file through the proc file system and builds data, module and
 * catalogue paths from a program path by text alone, without checking that they exist.
 */
#include "base/installation.h"

#include <system_error>

namespace pekemaru::installation {

namespace fs = std::filesystem;

namespace {

// The folder above the program's own: the prefix installed, the build tree otherwise.
fs::path prefixOf(const fs::path& program) {
    // The first step drops the file name, the second its folder: /usr/games/x gives /usr.
    return program.parent_path().parent_path();
}

}  // namespace

const fs::path& programFile() {
    static const fs::path file = [] {
        std::error_code error;
        // With the error code passed, a failed read does not throw.
        fs::path read = fs::read_symlink("/proc/self/exe", error);
        return error ? fs::path() : read;
    }();
    return file;
}

std::vector<fs::path> dataFolderCandidates(const fs::path& program) {
    const fs::path prefix = prefixOf(program);
    return {prefix / "share" / "games" / "pekemaru", prefix / "share" / "pekemaru"};
}

std::vector<fs::path> moduleFolderCandidates(const fs::path& program) {
    const fs::path prefix = prefixOf(program);
    // For /usr/games/x: /usr/lib/games/pekemaru, then /usr/lib/pekemaru.
    return {prefix / "lib" / "games" / "pekemaru", prefix / "lib" / "pekemaru"};
}

fs::path catalogueFolder(const fs::path& program) {
    return prefixOf(program) / "share" / "locale";
}

}  // namespace pekemaru::installation

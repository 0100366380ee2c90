/*
 * Finds the folder the game plays in and the installed data it starts from, and fills the first
 * from the second. Names are compared without regard to letter case, through one listing helper
 * that the presence check and the fill share. The set-up check looks only for FILENAME.DAT, so the
 * fill holds that file back until the others are dealt with without a problem. Failures come back
 * as values or as lines of text.
 */
#include "launch/play_folder.h"

#include <algorithm>
#include <system_error>

#include "base/installation.h"
#include "files/name_resolution.h"
#include "launch/file_copy.h"

namespace pekemaru::launch {

namespace fs = std::filesystem;

namespace {

// Null, empty and relative values all fail here; for an empty string the first character is the
// terminator.
bool absoluteValue(const char* value) {
    return value != nullptr && value[0] == '/';
}

// The names of the folder's entries; empty when it cannot be read.
std::vector<std::string> entryNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // An error partway ends the loop, and the names read so far are still returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

bool holdsName(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& have) { return equalIgnoringCase(have, name); });
}

}  // namespace

bool folderHolds(const fs::path& folder, std::string_view name) {
    return holdsName(entryNames(folder), name);
}

bool needsSetUp(const fs::path& folder) {
    std::error_code error;
    // A folder whose status cannot be read counts as missing, as the error is dropped.
    return !fs::is_directory(folder, error) || !folderHolds(folder, "FILENAME.DAT");
}

std::optional<fs::path> installedDataFolder(const fs::path& executable) {
    if (executable.empty()) return std::nullopt;
    for (const fs::path& candidate : installation::dataFolderCandidates(executable)) {
        std::error_code error;
        if (fs::is_directory(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> userPlayFolder(const char* xdgDataHome, const char* home,
                                       std::string& problem) {
    if (absoluteValue(xdgDataHome)) return fs::path(xdgDataHome) / "pekemaru";
    if (absoluteValue(home)) return fs::path(home) / ".local" / "share" / "pekemaru";
    problem = "neither XDG_DATA_HOME nor HOME is set to an absolute path";
    return std::nullopt;
}

FillResult fillPlayFolder(const fs::path& folder, const fs::path& data) {
    FillResult result;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        result.problems.push_back("cannot create the folder " + folder.string() + ": " +
                                  error.message());
        return result;
    }
    removeAbandonedCopies(folder);
    // Listed once, after the abandoned copies are gone; files copied below are not added to it.
    const std::vector<std::string> present = entryNames(folder);
    std::vector<fs::path> sources;
    for (fs::directory_iterator it(data, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from `error`, which the loop tests: an entry whose kind cannot be read is
        // skipped without ending the listing.
        std::error_code kind;
        if (it->is_regular_file(kind)) sources.push_back(it->path());
    }
    if (error) {
        // This entry also holds FILENAME.DAT back below, since an incomplete listing may have
        // missed files.
        result.problems.push_back("cannot read " + data.string() + ": " + error.message());
    }
    // FILENAME.DAT last: a folder that has it was filled whole, so an interrupted start
    // is completed by the next one.
    const auto isSetName = [](const fs::path& p) {
        return equalIgnoringCase(p.filename().string(), "FILENAME.DAT");
    };
    std::sort(sources.begin(), sources.end(), [&](const fs::path& a, const fs::path& b) {
        // With B.DAT, FILENAME.DAT and Z.DAT the order becomes B.DAT, Z.DAT, FILENAME.DAT; the
        // rest go by path.
        if (isSetName(a) != isSetName(b)) return isSetName(b);
        return a < b;
    });
    for (const fs::path& source : sources) {
        const std::string name = source.filename().string();
        if (holdsName(present, name)) continue;
        if (isSetName(source) && !result.problems.empty()) {
            // Without it the next start tries the missing files again.
            result.problems.push_back(name +
                                      " is copied once the rest is: the next start tries "
                                      "again");
            break;
        }
        switch (const CopyOutcome copy = copyInto(source, folder); copy.result) {
            case CopyOutcome::Copied:
                result.copied.push_back(name);
                break;
            // Neither a copy nor a problem, so it does not hold FILENAME.DAT back.
            case CopyOutcome::AlreadyThere:
                break;
            case CopyOutcome::Failed:
                result.problems.push_back("cannot copy " + name + " into " + folder.string() +
                                          ": " + copy.reason);
                break;
        }
    }
    return result;
}

}  // namespace pekemaru::launch

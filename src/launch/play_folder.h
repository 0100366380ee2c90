#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the game plays and where its installed data lies.
namespace pekemaru::launch {

// The first of installation::dataFolderCandidates that is a folder; nullopt when there is
// none.
std::optional<std::filesystem::path> installedDataFolder(const std::filesystem::path& executable);

// The per-user play folder: $XDG_DATA_HOME/pekemaru, or $HOME/.local/share/pekemaru when
// XDG_DATA_HOME is unset, empty or not absolute. nullopt, with `problem` saying why, when
// neither gives an absolute path.
std::optional<std::filesystem::path> userPlayFolder(const char* xdgDataHome, const char* home,
                                                    std::string& problem);

// Whether `folder` holds an entry named `name` in any ASCII letter case (the game would
// find it under either).
bool folderHolds(const std::filesystem::path& folder, std::string_view name);

// Whether the user's play folder is still to be set up: it is missing, or it lacks
// FILENAME.DAT (a folder without it cannot be played in).
bool needsSetUp(const std::filesystem::path& folder);

struct FillResult {
    std::vector<std::string> copied;    // names of the files copied in
    std::vector<std::string> problems;  // what could not be done, in plain words
};

// Creates `folder` when it is missing and copies into it every file of `data` it does not
// have yet. A file of the same name in other letter case counts as there (the game finds
// it under either), and nothing already there is ever overwritten. Each copy appears
// whole or not at all, and FILENAME.DAT comes last, only once every other copy is done:
// a fill interrupted or failed midway is completed by a later one.
FillResult fillPlayFolder(const std::filesystem::path& folder, const std::filesystem::path& data);

}  // namespace pekemaru::launch

#include "launch/entering.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/installation.h"
#include "launch/command_line.h"
#include "launch/file_copy.h"
#include "launch/play_folder.h"

namespace pekemaru::launch {

namespace fs = std::filesystem;

namespace {

constexpr bool withHelpHint = true;

Entered stop(std::string_view program, const std::string& reason, int status,
             bool helpHint = false) {
    std::string lines = std::string(program) + ": " + reason + "\n";
    if (helpHint) lines += helpHintLine(program);
    std::fputs(lines.c_str(), stderr);
    return Entered{status, {}};
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The per-user play folder, given the installed data when it is new or its first start
// was not completed (FILENAME.DAT, copied last, is missing). Later starts leave it as the
// player keeps it: a sound or the sample set removed on purpose does not come back.
Entered enterUserFolder(std::string_view program) {
    std::string problem;
    const std::optional<fs::path> folder =
        userPlayFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), problem);
    if (!folder)
        return stop(program, "cannot find the user's play folder: " + problem, exitFailure);
    Entered entered;
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error) {
        return stop(program,
                    "cannot create the play folder " + quoted(*folder) + ": " + error.message(),
                    exitFailure);
    }
    const fs::path& executable = installation::programFile();
    if (!needsSetUp(*folder)) {
        // Ready from an earlier start, which may have been killed just after its last copy.
        removeAbandonedCopies(*folder);
    } else if (const std::optional<fs::path> data = installedDataFolder(executable)) {
        FillResult filled = fillPlayFolder(*folder, *data);
        for (std::string& line : filled.problems)
            entered.notes.push_back(std::move(line));
    } else {
        std::string looked;
        for (const fs::path& candidate : installation::dataFolderCandidates(executable))
            looked += (looked.empty() ? "" : " or ") + quoted(candidate);
        entered.notes.push_back("the game's data (sample set, sounds) was not found in " + looked +
                                ": the play folder got none of it");
    }
    fs::current_path(*folder, error);
    if (error) {
        return stop(program,
                    "cannot enter the play folder " + quoted(*folder) + ": " + error.message(),
                    exitFailure);
    }
    return entered;
}

}  // namespace

Entered enterPlayFolder(const GameCommand& command, std::string_view program) {
    if (command.userFolder || command.folder.empty()) return enterUserFolder(program);
    const fs::path folder(command.folder);
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status)) {
        return stop(program, "cannot play in " + quoted(folder) + ": there is no such folder",
                    exitUsage, withHelpHint);
    }
    if (!fs::is_directory(status)) {
        return stop(program, "cannot play in " + quoted(folder) + ": it is not a folder", exitUsage,
                    withHelpHint);
    }
    fs::current_path(folder, error);
    if (error) {
        return stop(program, "cannot play in " + quoted(folder) + ": " + error.message(),
                    exitUsage);
    }
    return {};
}

}  // namespace pekemaru::launch

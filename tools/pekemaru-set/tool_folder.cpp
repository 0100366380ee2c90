/*
 * Chooses the folder the tool works in, builds paths inside it and readies it for writing.
 * chooseFolder sets the playFolder flag, and readyForWriting relies on it to leave a folder given
 * by the user untouched. Failures come back as text, in `problem` or in the returned list, for the
 * caller to report.
 */
#include "tool_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/installation.h"
#include "launch/play_folder.h"
#include "messages.h"

namespace pekemaru::set_tool {

namespace fs = std::filesystem;

ToolFolder chooseFolder(const std::string& given) {
    ToolFolder folder;
    if (!given.empty()) {
        folder.path = given;
        folder.playFolder = false;
        return folder;
    }
    std::string problem;
    const auto path =
        launch::userPlayFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), problem);
    if (path) {
        folder.path = path->string();
    } else {
        folder.problem =
            tr("neither XDG_DATA_HOME nor HOME is set to an absolute path, so "
               "the play folder is unknown: name a folder with -C FOLDER");
    }
    return folder;
}

std::string inFolder(const ToolFolder& folder, const std::string& name) {
    if (folder.path == "." || folder.path.empty() || name.starts_with('/')) return name;
    // Avoids a doubled slash: "/" and "A" give "/A".
    if (folder.path.ends_with('/')) return folder.path + name;
    return folder.path + "/" + name;
}

std::vector<std::string> readyForWriting(const ToolFolder& folder) {
    if (!folder.playFolder || !launch::needsSetUp(folder.path)) return {};
    if (const auto data = launch::installedDataFolder(installation::programFile())) {
        return launch::fillPlayFolder(folder.path, *data).problems;
    }
    // Without the installed data the folder is still made, as the game makes it.
    std::error_code error;
    // A folder that already exists is no error here, so this can be repeated.
    fs::create_directories(folder.path, error);
    if (error) return {error.message()};
    return {};
}

}  // namespace pekemaru::set_tool

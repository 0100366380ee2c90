#include "sets/set_choice.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "files/file_group_commit.h"
#include "files/name_resolution.h"
#include "game/question_loading.h"
#include "game/texts.h"

namespace pekemaru::sets {

namespace {

// FILENAME.DAT ends with the byte the game's append channel writes when it closes.
constexpr std::string_view endOfLine = "\r\n";
constexpr char endOfFile = 0x1A;

std::string inFolder(const std::string& folder, std::string_view file) {
    return folder == "." ? std::string(file) : folder + "/" + std::string(file);
}

// The set's question file as the game finds it (the case of its letters aside).
bool questionFileThere(const std::string& name) {
    return existsAsGameFinds(setFileNames(name)[0]);
}

// The outcome of a guard that could not be taken or whose folder is not whole.
std::optional<SetChoice> guardProblem(const FolderGuard& guard) {
    if (!guard.held()) return SetChoice{ChoiceOutcome::Busy, {}};
    if (!guard.finished()) return SetChoice{ChoiceOutcome::Unfinished, {}};
    return std::nullopt;
}

SetChoice committed(FileGroupCommit& commit) {
    if (!commit.prepare() || !commit.commit()) return {ChoiceOutcome::Failed, commit.error()};
    return {ChoiceOutcome::Done, {}};
}

}  // namespace

std::string currentSetName(const std::string& folder) {
    std::string path = inFolder(folder, texts::setNameFile);
    try {
        path = resolveName(path).path;
    } catch (...) {
        return {};  // several case variants: the game cannot tell which
    }
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == endOfFile))
        line.pop_back();
    return line;
}

SetChoice chooseSet(const std::string& name, FolderGuard::Wait wait) {
    const std::string folder = directoryOf(name);
    const FolderGuard guard(folder, wait);
    if (auto problem = guardProblem(guard)) return *problem;
    if (!questionFileThere(name)) return {ChoiceOutcome::Missing, {}};
    FileGroupCommit commit(
        folder, {{std::string(texts::setNameFile),
                  std::string(lastComponentOf(name)) + std::string(endOfLine) + endOfFile}});
    return committed(commit);
}

SetChoice removeSet(const std::string& name, FolderGuard::Wait wait) {
    const std::string folder = directoryOf(name);
    const FolderGuard guard(folder, wait);
    if (auto problem = guardProblem(guard)) return *problem;
    if (!questionFileThere(name)) return {ChoiceOutcome::Missing, {}};
    if (equalIgnoringCase(currentSetName(folder), lastComponentOf(name)))
        return {ChoiceOutcome::Current, {}};
    std::vector<FileGroupCommit::File> files;
    for (const std::string& file : setFileNames(name))
        files.push_back({std::string(lastComponentOf(file)), {}, true});
    FileGroupCommit commit(folder, std::move(files));
    return committed(commit);
}

}  // namespace pekemaru::sets

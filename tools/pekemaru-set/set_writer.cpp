#include "set_writer.h"

#include <chrono>
#include <thread>

#include "files/file_group_commit.h"
#include "files/name_resolution.h"
#include "messages.h"

namespace pekemaru::set_tool {

FolderGuard::FolderGuard(const std::string& folder) : lock_(folder) {
    // The game and other runs hold the lock only while they write or read a few files.
    while (!lock_.tryTake())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    finished_ = finishInterruptedCommits(folder, lock_.exclusive());
}

const char* unfinishedCommitMessage() {
    return tr(
        "an import into this folder was interrupted and cannot be finished here, so "
        "its files may be a mix of two sets: run pekemaru-set again as a user who can "
        "write the folder");
}

bool existsAsGameFinds(std::string_view name) {
    try {
        return resolveName(name).exists;
    } catch (...) {
        return true;  // several case variants: certainly there
    }
}

}  // namespace pekemaru::set_tool

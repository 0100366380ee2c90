/*
 * Takes a folder's lock and, once it is held, finishes the commits that were interrupted there, so
 * that the holder of a guard starts from whole files. The constructor settles both results;
 * callers read held() first, then finished().
 */
#include "sets/set_writer.h"

#include <chrono>
#include <thread>

#include "files/file_group_commit.h"
#include "files/name_resolution.h"

namespace pekemaru::sets {

FolderGuard::FolderGuard(const std::string& folder, Wait wait) : lock_(folder) {
    while (!lock_.tryTake()) {
        // finished_ keeps its initial true here, so finished() tells nothing about the folder
        // unless held() is true.
        if (wait == Wait::Not) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Runs only under the lock, since another writer's commit still in progress would otherwise
    // look like an interrupted one.
    finished_ = finishInterruptedCommits(folder, lock_.exclusive(), &leftAlone_);
}

void FolderGuard::reportLeftAlone(Findings& findings) const {
    for (const std::string& work : leftAlone_) {
        findings.warning(
            "work-folder-not-ours", work,
            Message{N_("this work folder of an import is another user's, or others may "
                       "write it, so it was left as it is: its owner finishes it by running "
                       "pekemaru-set; remove it if nobody you trust made it"),
                    {}});
    }
}

Message unfinishedCommitMessage() {
    return Message{
        N_("an import into this folder was interrupted and cannot be finished here, so "
           "its files may be a mix of two sets: run pekemaru-set again as a user who can "
           "write the folder"),
        {}};
}

bool existsAsGameFinds(std::string_view name) {
    try {
        return resolveName(name).exists;
    } catch (...) {
        return true;  // several case variants: certainly there
    }
}

}  // namespace pekemaru::sets

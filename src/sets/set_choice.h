#pragma once

#include <string>

#include "sets/set_writer.h"

// The folder's current set (FILENAME.DAT) chosen among its sets, and a set removed, each as
// a whole under the folder's lock, like a set's import.
namespace pekemaru::sets {

enum class ChoiceOutcome {
    Done,
    Missing,     // no question file of the set is there
    Current,     // the set to remove is the folder's current set
    Busy,        // the folder's lock was held (Wait::Not)
    Unfinished,  // an interrupted commit in the folder could not be finished
    Failed,      // see `error`
};
struct SetChoice {
    ChoiceOutcome outcome = ChoiceOutcome::Failed;
    std::string error;
};

// The set FILENAME.DAT of `folder` names (its first line, file-system bytes), as the
// game's title screen reads it; empty when there is none.
std::string currentSetName(const std::string& folder);

// Makes set `name` (file-system bytes, with its folder: "FOLDER/QUIZ") the folder's current
// set: FILENAME.DAT naming it, written through the file group commit.
SetChoice chooseSet(const std::string& name, FolderGuard::Wait wait);

// Removes the eight files of set `name` (with its folder) together: an interruption leaves
// the set whole or gone. The current set is never removed, so that no game finds it gone.
SetChoice removeSet(const std::string& name, FolderGuard::Wait wait);

}  // namespace pekemaru::sets

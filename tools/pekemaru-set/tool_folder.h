#pragma once

#include <string>
#include <vector>

// The folder the tool works in: the game's per-user play folder unless the command line
// names another.
namespace pekemaru::set_tool {

struct ToolFolder {
    std::string path;        // as typed, or the play folder's path
    bool playFolder = true;  // the default (the play folder) rather than a folder given
    std::string problem;     // why the play folder cannot be found; empty when it can
};

// The folder `given` names, or the per-user play folder when `given` is empty.
ToolFolder chooseFolder(const std::string& given);

// A file of the folder: "FOLDER/NAME" (just NAME in the current directory "."; an absolute
// NAME stands for itself).
std::string inFolder(const ToolFolder& folder, const std::string& name);

// Readies the folder for writing a set: the play folder, while it is missing or lacks
// FILENAME.DAT, is made and given the installed data as the game's first start gives it,
// so that the game finds there what it always does. Returns what could not be done
// (empty when all went well); another folder is left as it is.
std::vector<std::string> readyForWriting(const ToolFolder& folder);

}  // namespace pekemaru::set_tool

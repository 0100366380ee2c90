#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tool_folder.h"

namespace pekemaru::set_tool {

// Exit statuses: all well (warnings aside), problems found, the command line was wrong.
inline constexpr int exitFine = 0;
inline constexpr int exitProblems = 1;
inline constexpr int exitUsage = 2;

// The whole program on its arguments (without the program's name): reports go to `out`,
// usage errors to `err`. Messages must have been set up (setUpMessages) by the caller.
int runSetTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The commands, with their arguments checked. Names and folders are as typed (UTF-8).
struct ImportOptions {
    bool force = false;        // replace an existing set
    int ask = 0;               // the count to write; 0: the number of rows
    bool makeCurrent = false;  // also write FILENAME.DAT naming the set
    bool preview = false;      // with JSON, also the questions as the set holds them
};
// The set's name is in `folder`; a table's path is as typed (relative to the working
// directory). check with `strict` counts warnings as problems.
int checkCommand(const ToolFolder& folder, const std::string& name, bool strict, std::ostream& out);
int importCommand(const ToolFolder& folder, const std::string& table, const std::string& name,
                  const ImportOptions& options, std::ostream& out);
int exportCommand(const ToolFolder& folder, const std::string& name, const std::string& table,
                  bool force, std::ostream& out);
int listCommand(const ToolFolder& folder, std::ostream& out);

// A name typed in UTF-8 as the game's file names hold it: code page 932 (bytes that are
// not UTF-8 are taken as they are); empty when a character has no code page 932 code.
std::string fileSystemName(const std::string& typed);

}  // namespace pekemaru::set_tool

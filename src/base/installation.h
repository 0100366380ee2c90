#pragma once

#include <filesystem>
#include <vector>

// Where the running program lies and where what was installed with it is. Two layouts are
// known, both found from the program's own file: installed, the programs are in
// <prefix>/games, their data in <prefix>/share/games/pekemaru and their modules in
// <prefix>/lib/games/pekemaru; in the build tree, the programs are in bin/ beside
// share/pekemaru and lib/pekemaru. The message catalogues are in <prefix>/share/locale in
// both.
namespace pekemaru::installation {

// The running program's file as the system reports it, read once; empty when it cannot
// be told.
const std::filesystem::path& programFile();

// The folders the data installed with `program` may lie in, in the order they are looked
// at: the installed one, then the build tree's.
std::vector<std::filesystem::path> dataFolderCandidates(const std::filesystem::path& program);

// The folders a module of `program` may lie in, in the same order. Never the library path
// or the current folder: a module runs code, so only the program's own installation may
// supply one.
std::vector<std::filesystem::path> moduleFolderCandidates(const std::filesystem::path& program);

// The folder of the message catalogues installed with `program` (<prefix>/share/locale).
std::filesystem::path catalogueFolder(const std::filesystem::path& program);

}  // namespace pekemaru::installation

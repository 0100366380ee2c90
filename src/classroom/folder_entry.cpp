/*
 * Reads the current directory entry by entry and returns the first name that strcasecmp finds
 * equal, spelled as the directory has it; a directory that cannot be opened gives nullopt too.
 */
#include "classroom/folder_entry.h"

#include <dirent.h>
#include <strings.h>

#include <memory>

namespace pekemaru::classroom {

std::optional<std::string> entryNamed(std::string_view name) {
    const std::string wanted(name);
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("."), ::closedir);
    if (!folder) return std::nullopt;
    while (const dirent* entry = ::readdir(folder.get())) {
        if (::strcasecmp(entry->d_name, wanted.c_str()) == 0) return std::string(entry->d_name);
    }
    return std::nullopt;
}

}  // namespace pekemaru::classroom

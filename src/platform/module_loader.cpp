/*
 * Turns a module's file name into the table its entry function returns, and keeps the result for
 * the rest of the run. loadModule calls load only on the first request for a file; load finds the
 * folder, opens the file, compares the tag and only then calls the entry. A step that fails ends
 * the load with a message naming the module.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "base/installation.h"
#include "platform/module_abi.h"

namespace pekemaru::platform {

namespace fs = std::filesystem;

namespace {

// Either `table` is set and `failure` is empty, or `table` is null and `failure` says why.
struct Loaded {
    const void* table = nullptr;
    std::string failure;
};

std::string dlopenFailure() {
    // dlerror clears the error it returns, so this must run before another dl call; it may give
    // null, which a std::string cannot be built from.
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

Loaded load(const std::string& what, const std::string& file, const std::string& entry) {
    const std::string name = "the " + what + " module";
    const fs::path& program = installation::programFile();
    if (program.empty()) return {nullptr, name + " cannot be found: /proc/self/exe is unreadable"};
    const std::vector<fs::path> folders = installation::moduleFolderCandidates(program);
    fs::path path;
    for (const fs::path& folder : folders) {
        std::error_code error;
        // The first folder that exists is final, even if the file is not in it. With the
        // error_code, a folder that cannot be examined is passed over instead of throwing.
        if (fs::is_directory(folder, error)) {
            path = folder / file;
            break;
        }
    }
    if (path.empty())
        return {nullptr, name + " is not installed: no folder " + folders.front().string()};
    std::error_code error;
    if (!fs::exists(path, error))
        return {nullptr, name + " is not installed: no file " + path.string()};
    // Bound at once, so that a library the module needs is missed here rather than at a
    // later call; kept to itself, so that its symbols meet none of the program's.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {nullptr, name + " cannot be loaded: " + dlopenFailure()};
    // `why` must own its text: the tag lies inside the module, which dlclose may unmap before the
    // message is built.
    const auto refused = [&](const std::string& why) {
        dlclose(handle);
        return Loaded{nullptr, name + " " + path.string() + " " + why};
    };
    const auto* tag = static_cast<const char*>(dlsym(handle, PEKEMARU_MODULE_ABI_SYMBOL));
    if (tag == nullptr)
        return refused(std::string("is no module of this program (no ") +
                       PEKEMARU_MODULE_ABI_SYMBOL + ")");
    if (std::strcmp(tag, PEKEMARU_MODULE_ABI) != 0)
        return refused(std::string("is from another build (\"") + tag + "\", not \"" +
                       PEKEMARU_MODULE_ABI + "\")");
    using Entry = const void* (*)();
    auto start = reinterpret_cast<Entry>(dlsym(handle, entry.c_str()));
    if (start == nullptr) return refused("has no entry point " + entry);
    const void* table = start();
    if (table == nullptr) return refused("gave no table");
    // Never unloaded: its threads and the handlers it registers live until the program ends.
    return {table, {}};
}

}  // namespace

const void* loadModule(const std::string& what, const std::string& file, const std::string& entry,
                       std::string& failure) {
    static std::map<std::string, Loaded> loaded;
    // Keyed by `file` alone, and failures are kept too, so a module that failed is not tried again
    // in this run.
    auto found = loaded.find(file);
    if (found == loaded.end()) found = loaded.emplace(file, load(what, file, entry)).first;
    failure = found->second.failure;
    return found->second.table;
}

}  // namespace pekemaru::platform

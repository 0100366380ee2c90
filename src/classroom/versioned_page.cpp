/*
 * Rewrites the HTML entries of a file map in place. One import map is built from the .js entries;
 * then each page has its quoted addresses replaced, receives the map and is rebuilt as a new
 * StaticFile. Scripts and style sheets are only read, so the hashes put into the pages stay right
 * whatever order the map is walked in.
 */
#include "classroom/versioned_page.h"

#include <string_view>

namespace pekemaru::classroom {

namespace {

bool isHtml(std::string_view path) {
    return path.ends_with(".html");
}
bool isVersioned(std::string_view path) {
    return path.ends_with(".js") || path.ends_with(".css");
}

std::string versioned(const std::string& path, const StaticFile& file) {
    return path + "?v=" + file.hash;
}

// The page with each quoted "/name.js" or "/name.css" of `files` versioned.
std::string withVersionedAddresses(std::string page,
                                   const std::map<std::string, StaticFile, std::less<>>& files) {
    for (const auto& [path, file] : files) {
        if (!isVersioned(path)) continue;
        // The quotes make this match a whole address: "/a.js" is not found inside "/lib/a.js".
        const std::string plain = "\"" + path + "\"";
        const std::string named = "\"" + versioned(path, file) + "\"";
        for (std::size_t at = page.find(plain); at != std::string::npos;
             at = page.find(plain, at + named.size())) {
            page.replace(at, plain.size(), named);
        }
    }
    return page;
}

std::string importMap(const std::map<std::string, StaticFile, std::less<>>& files) {
    std::string map = "<script type=\"importmap\">{\"imports\": {";
    bool first = true;
    for (const auto& [path, file] : files) {
        if (!path.ends_with(".js")) continue;
        map += (first ? "\"" : ", \"") + path + "\": \"" + versioned(path, file) + "\"";
        first = false;
    }
    return map + "}}</script>\n";
}

}  // namespace

void versionPageAddresses(std::map<std::string, StaticFile, std::less<>>& files) {
    const std::string map = importMap(files);
    for (auto& [path, file] : files) {
        if (!isHtml(path)) continue;
        std::string page = withVersionedAddresses(file.bytes, files);
        // Before any module is fetched or preloaded: right after <head>.
        const std::size_t head = page.find("<head>");
        // The 6 is the length of "<head>"; a page without exactly that tag gets no map but keeps
        // its versioned addresses.
        if (head != std::string::npos) page.insert(head + 6, "\n" + map);
        file = staticFile(file.contentType, std::move(page));
    }
}

}  // namespace pekemaru::classroom

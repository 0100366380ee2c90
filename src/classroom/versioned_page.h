#pragma once

#include <map>
#include <string>

#include "classroom/static_files.h"

namespace pekemaru::classroom {

// Makes the HTML pages among `files` name the scripts and style sheets beside them by
// versioned addresses ("/page.js?v=HASH", served as immutable), and gives each page an import
// map from every module's plain address to its versioned one, so that the modules' imports of
// each other are versioned too. A second visit then asks again for the page alone.
void versionPageAddresses(std::map<std::string, StaticFile, std::less<>>& files);

}  // namespace pekemaru::classroom

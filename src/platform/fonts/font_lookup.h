#pragma once

#include <string>
#include <vector>

namespace pekemaru::platform {

// Font files worth trying for the display, best first, as fontconfig matches them:
// the family IPAGothic, then a monospace font for Japanese. fontconfig always answers
// with some font, so each candidate still has to be checked by whoever opens it. Looked
// up once per process.
const std::vector<std::string>& japaneseFontCandidates();

}  // namespace pekemaru::platform

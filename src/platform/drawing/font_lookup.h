#pragma once

#include <future>
#include <string>
#include <vector>

namespace pekemaru::platform {

// Font files worth trying for the display, best first, as fontconfig matches them:
// the family IPAGothic, then a monospace font for Japanese. fontconfig always answers
// with some font, so each candidate still has to be checked by whoever opens it. Looked
// up once per process; a call while the lookup runs on another thread waits for it.
const std::vector<std::string>& japaneseFontCandidates();

// Runs the lookup on a thread of its own, so that it overlaps other start-up work (the
// display's connection); the future's end waits for it.
std::future<void> startJapaneseFontLookup();

}  // namespace pekemaru::platform

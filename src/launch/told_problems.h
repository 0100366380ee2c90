#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Problems of the machine that are told once rather than at every exit: the last one told
// is remembered in the user's state folder, and a problem is told again only when it
// differs from that one.
namespace pekemaru::launch {

// ${XDG_STATE_HOME}/pekemaru/audio-problem, or ~/.local/state/pekemaru/audio-problem when
// XDG_STATE_HOME is unset, empty or not absolute; nullopt when neither gives a path.
std::optional<std::filesystem::path> audioProblemFile(const char* xdgStateHome, const char* home);

// Whether `problem` is to be told: true unless `file` already holds it. A problem to be
// told is remembered in `file` (replaced whole); where it cannot be written it is simply
// told again next time.
bool tellOnce(const std::filesystem::path& file, std::string_view problem);

}  // namespace pekemaru::launch

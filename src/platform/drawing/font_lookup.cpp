#include "platform/drawing/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace pekemaru::platform {
namespace {

std::string bestMatch(FcConfig* config, const char* pattern) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (wanted == nullptr) return {};
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, wanted, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(wanted);
    return file;
}

}  // namespace

std::vector<std::string> japaneseFontCandidates() {
    std::vector<std::string> files;
    if (!FcInit()) return files;
    FcConfig* config = FcConfigGetCurrent();
    for (const char* pattern : {"IPAGothic", "monospace:lang=ja"}) {
        std::string file = bestMatch(config, pattern);
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

}  // namespace pekemaru::platform

// fontconfig leaks a little of the system configuration it parses on first use, SDL keeps
// its D-Bus connection (input methods) to the end, and glibc's newlocale loses its copy of
// LOCPATH (made by argz_add_sep) when that is set, as tests that build their own locales
// do; that is not ours to free, so the leak checker of sanitized builds is told to let it
// pass.
#if defined(__SANITIZE_ADDRESS__)
#define PEKEMARU_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEKEMARU_LEAK_CHECKED 1
#endif
#endif
#ifdef PEKEMARU_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:__newlocale\nleak:argz_add_sep\n";
}
#endif

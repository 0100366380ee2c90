#include "platform/fonts/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/leak_suppressions.h"  // for what links the lookup in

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

// The configuration fontconfig's own start loads (fonts.conf or FONTCONFIG_FILE, with
// what it includes) and its fonts, but not the description of every template in
// conf.avail that FcInit also parses for listing tools: those are never applied and took a
// third of the time. The unusual cases (no configuration at all, no cache folder named)
// are left to fontconfig's own start, which has a fallback for each.
FcConfig* loadConfiguration() {
    if (FcConfig* config = FcConfigCreate()) {
        FcStrList* cacheDirs = nullptr;
        if (FcConfigParseAndLoad(config, nullptr, FcTrue) &&
            (cacheDirs = FcConfigGetCacheDirs(config)) != nullptr) {
            const bool named = FcStrListNext(cacheDirs) != nullptr;
            FcStrListDone(cacheDirs);
            if (named && FcConfigBuildFonts(config)) return config;
        }
        FcConfigDestroy(config);
    }
    return FcInitLoadConfigAndFonts();
}

std::vector<std::string> lookUp() {
    std::vector<std::string> files;
    FcConfig* config = loadConfiguration();
    if (config == nullptr) return files;
    for (const char* pattern : {"IPAGothic", "monospace:lang=ja"}) {
        std::string file = bestMatch(config, pattern);
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(std::move(file));
        }
    }
    FcConfigDestroy(config);
    return files;
}

}  // namespace

const std::vector<std::string>& japaneseFontCandidates() {
    static const std::vector<std::string> files = lookUp();
    return files;
}

}  // namespace pekemaru::platform

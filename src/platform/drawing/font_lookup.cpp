/*
 * Asks fontconfig for two patterns in order of preference and gathers the distinct font files it
 * answers with, so the list holds at most two paths and may be empty.
 */
#include "platform/drawing/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/leak_suppressions.h"  // for what links the drawing in

namespace pekemaru::platform {
namespace {

std::string bestMatch(FcConfig* config, const char* pattern) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (wanted == nullptr) return {};
    // FcFontMatch expects a pattern that has been through both substitutions; without them the
    // match can be wrong.
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, wanted, &result);
    std::string file;
    FcChar8* path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        // The path belongs to `match`, so it is copied before the pattern is destroyed.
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
        // Both patterns can resolve to one file, which is then listed once, at its earlier place.
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

}  // namespace pekemaru::platform

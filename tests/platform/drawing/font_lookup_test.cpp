#include "platform/fonts/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pekemaru::platform {
namespace {

// What fontconfig's own start (FcInitLoadConfigAndFonts, as FcInit does it) matches for
// the pattern, with the usual substitutions.
std::string matchedByFontconfigsOwnStart(FcConfig* config, const char* name) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, wanted, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(wanted);
    return path;
}

// The lookup loads the configuration its own way; the fonts it names must be the ones the
// user's configuration gives any fontconfig program, in the same order.
TEST(FontLookup, TheCandidatesAreWhatFontconfigsOwnStartMatches) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ASSERT_NE(config, nullptr);
    std::vector<std::string> expected;
    for (const char* name : {"IPAGothic", "monospace:lang=ja"}) {
        std::string file = matchedByFontconfigsOwnStart(config, name);
        if (!file.empty() && (expected.empty() || expected.front() != file))
            expected.push_back(file);
    }
    FcConfigDestroy(config);
    EXPECT_EQ(japaneseFontCandidates(), expected);
    ASSERT_FALSE(expected.empty());
}

}  // namespace
}  // namespace pekemaru::platform

#include "launch/catalogue_language.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "base/installation.h"

namespace pekemaru::launch {

namespace {

// The language part of a locale name ("ja" of "ja_JP.UTF-8"); empty for the C and POSIX
// locales, which name none.
std::string languageOf(std::string_view locale) {
    std::string language(locale.substr(0, locale.find_first_of("_.@")));
    if (language == "C" || language == "POSIX") return {};
    return language;
}

// The locale that decides the messages' language, as setlocale looks for it.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

std::string catalogueFolder() {
    const std::filesystem::path& program = installation::programFile();
    if (program.empty()) return "/usr/share/locale";
    return installation::catalogueFolder(program).string();
}

}  // namespace

void bindCatalogue(const char* domain, const std::string& codeset) {
    const std::string language = languageOf(messagesLocale());
    if (language.empty() || language == "ja") {
        // gettext translates nothing under the C locale, and a Japanese locale may not be
        // installed: a locale that is not "C" lets LANGUAGE pick the Japanese catalogue.
        const char* current = std::setlocale(LC_MESSAGES, nullptr);
        if (current == nullptr || std::string_view(current) == "C" ||
            std::string_view(current) == "POSIX") {
            std::setlocale(LC_MESSAGES, "C.UTF-8");
        }
        if (language.empty() || std::getenv("LANGUAGE") == nullptr) setenv("LANGUAGE", "ja", 1);
    }
    bindtextdomain(domain, catalogueFolder().c_str());
    bind_textdomain_codeset(domain, codeset.c_str());
}

}  // namespace pekemaru::launch

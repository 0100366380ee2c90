#include "messages.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace pekemaru::set_tool {

namespace {

constexpr const char* domain = "pekemaru-set";

// The language part of a locale name ("ja" of "ja_JP.UTF-8"); empty for the C and POSIX
// locales, which name none.
std::string languageOf(std::string_view locale) {
    const std::size_t end = locale.find_first_of("_.@");
    std::string language(locale.substr(0, end));
    if (language == "C" || language == "POSIX") return {};
    return language;
}

// The locale that decides the messages' language, as setlocale looks for it.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

std::string catalogueFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "/usr/share/locale";
    return (program.parent_path().parent_path() / "share" / "locale").string();
}

}  // namespace

void setUpMessages() {
    std::setlocale(LC_ALL, "");
    const std::string language = languageOf(messagesLocale());
    if (language.empty() || language == "ja") {
        // gettext translates nothing under the C locale, and a Japanese locale may not be
        // installed: a locale that is not "C" lets LANGUAGE pick the Japanese catalogue.
        const char* current = std::setlocale(LC_MESSAGES, nullptr);
        if (!current || std::string_view(current) == "C" || std::string_view(current) == "POSIX") {
            std::setlocale(LC_MESSAGES, "C.UTF-8");
        }
        if (language.empty() || !std::getenv("LANGUAGE")) setenv("LANGUAGE", "ja", 1);
    }
    bindtextdomain(domain, catalogueFolder().c_str());
    bind_textdomain_codeset(domain, "UTF-8");
    textdomain(domain);
}

const char* tr(const char* id) {
    return dgettext(domain, id);
}

std::string format(const char* form, ...) {
    std::va_list arguments;
    va_start(arguments, form);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, form, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, form, again);
    va_end(again);
    return text;
}

}  // namespace pekemaru::set_tool

/*
 * Looks up the tool's messages in its gettext catalogue and formats them into strings;
 * setUpMessages must run before the first lookup for a translation to be found.
 */
#include "messages.h"

#include "launch/catalogue_language.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace pekemaru::set_tool {

namespace {

constexpr const char* domain = "pekemaru-set";

}  // namespace

void setUpMessages() {
    std::setlocale(LC_ALL, "");
    launch::bindCatalogue(domain, "UTF-8");
    textdomain(domain);
}

const char* tr(const char* id) {
    return dgettext(domain, id);
}

std::string format(const char* form, ...) {
    std::va_list arguments;
    va_start(arguments, form);
    std::va_list again;
    // The first vsnprintf only measures and uses up its list, so the second pass needs its own
    // copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, form, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, form, again);
    va_end(again);
    return text;
}

}  // namespace pekemaru::set_tool

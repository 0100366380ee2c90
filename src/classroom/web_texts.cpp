/*
 * Quotes text as JSON that can stand inside a page, and looks up named values in queries and
 * Cookie headers through one shared scan that differs only in its separator.
 */
#include "classroom/web_texts.h"

#include <cstdio>

namespace pekemaru::classroom {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up are copied and not taken for control codes where
        // char is signed.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '<') {
            out += "\\u003c";  // never "</script>" in a page
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {
// The first item whose name matches exactly wins; a missing name and an empty value both give an
// empty string.
std::string valueIn(std::string_view list, std::string_view name, char separator) {
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        std::string_view item = list.substr(0, end);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        const std::size_t equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == name) {
            return std::string(item.substr(equals + 1));
        }
        // Without this the last item would loop for ever: npos + 1 wraps to 0 and removes nothing.
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return {};
}
}  // namespace

std::string queryValue(std::string_view query, std::string_view name) {
    return valueIn(query, name, '&');
}

std::string cookieValue(std::string_view header, std::string_view name) {
    return valueIn(header, name, ';');
}

}  // namespace pekemaru::classroom

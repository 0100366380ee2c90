/*
 * Fills translated message forms with their arguments, by a small reading of printf conversions
 * that works on texts alone. For a message with a nested one, such as a hint, word translates and
 * fills the inner form first and hands the finished text to the outer form as a plain argument.
 * Nothing is kept between calls, and an inserted argument is not scanned again for percent signs.
 */
#include "sets/message.h"

#include <charconv>
#include <cstdlib>

namespace pekemaru::sets {

std::string formatMessage(const char* form, const std::vector<std::string>& arguments) {
    std::string text;
    std::size_t next = 0;  // the argument of a conversion without N$
    for (const char* at = form; *at != '\0'; ++at) {
        if (*at != '%') {
            text += *at;
            continue;
        }
        const char* start = at++;
        if (*at == '%') {
            text += '%';
            continue;
        }
        // %N$ chooses the argument.
        std::size_t index = next;
        const char* digits = at;
        while (*at >= '0' && *at <= '9')
            ++at;
        // Digits are an argument number only when $ follows: %2$s takes index 1. In %04X they are
        // flags and width, so the scan goes back to them.
        if (*at == '$' && at != digits) {
            index = std::strtoul(digits, nullptr, 10) - 1;
            ++at;
        } else {
            at = digits;
            ++next;
        }
        bool zeros = false;
        bool left = false;
        while (*at == '0' || *at == '-') {
            zeros = zeros || *at == '0';
            left = left || *at == '-';
            ++at;
        }
        std::size_t width = 0;
        while (*at >= '0' && *at <= '9')
            width = width * 10 + static_cast<std::size_t>(*at++ - '0');
        const char conversion = *at;
        // An index beyond the arguments gives an empty text instead of a read outside the vector;
        // %X turns that into 0.
        const std::string argument = index < arguments.size() ? arguments[index] : std::string();
        std::string field;
        if (conversion == 'X' || conversion == 'x') {
            char digits16[24];
            const auto end = std::to_chars(digits16, digits16 + sizeof digits16,
                                           std::strtoull(argument.c_str(), nullptr, 10), 16);
            field.assign(digits16, end.ptr);
            if (conversion == 'X') {
                for (char& c : field)
                    c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
            }
        } else if (conversion == 'd' || conversion == 'u' || conversion == 's' ||
                   conversion == 'g') {
            field = argument;
        } else {
            // Not a conversion of ours: kept as written.
            text.append(start, conversion == '\0' ? at : at + 1);
            // The loop's ++at would step past the terminator, so it has to end here.
            if (conversion == '\0') break;
            continue;
        }
        if (field.size() < width) {
            // As in printf, - overrides 0. Example: 255 under %04X is FF, then 00FF.
            const std::string pad(width - field.size(), zeros && !left ? '0' : ' ');
            field = left ? field + pad : pad + field;
        }
        text += field;
    }
    return text;
}

std::string word(const Message& message, const Translate& translate) {
    std::vector<std::string> arguments;
    for (const Argument& argument : message.arguments) {
        arguments.push_back(argument.id ? formatMessage(translate(argument.id), argument.arguments)
                                        : argument.text);
    }
    return formatMessage(translate(message.id), arguments);
}

}  // namespace pekemaru::sets

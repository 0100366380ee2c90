/*
 * Looks up the program's messages in its gettext catalogue and fills numbered placeholders with
 * arguments. The language must be chosen before the first lookup; a message without a translation
 * comes out in English, as its own id.
 */
#include "launch/note_language.h"

#include "launch/catalogue_language.h"

#include <libintl.h>

#include <clocale>

namespace pekemaru::launch {

namespace {

constexpr const char* domain = "pekemaru";

}  // namespace

void chooseNoteLanguage(const std::string& codeset) {
    // Comes first because bindCatalogue inspects the messages' locale in force and replaces it
    // only when it is C or POSIX.
    std::setlocale(LC_MESSAGES, "");
    bindCatalogue(domain, codeset);
}

std::string noteText(const std::string& form, const std::vector<std::string>& arguments) {
    return formText(dgettext(domain, form.c_str()), arguments);
}

// Inserted arguments are not scanned again, so a "%1$s" inside a file name stays as it is.
std::string formText(const std::string& translated, const std::vector<std::string>& arguments) {
    std::string text;
    for (std::size_t i = 0; i < translated.size(); ++i) {
        // "%N$s": the Nth argument.
        const std::size_t dollar = translated.find("$s", i);
        // One or two characters may stand between '%' and "$s"; a longer number stays as plain
        // text.
        if (translated[i] == '%' && dollar != std::string::npos && dollar > i + 1 &&
            dollar - i <= 3) {
            const std::string digits = translated.substr(i + 1, dollar - i - 1);
            if (digits.find_first_not_of("0123456789") == std::string::npos) {
                const std::size_t n = std::stoul(digits);
                // A number without an argument drops out, leaving nothing in its place.
                if (n >= 1 && n <= arguments.size()) text += arguments[n - 1];
                // Rests on the 's'; the loop's increment steps past it.
                i = dollar + 1;
                continue;
            }
        }
        text += translated[i];
    }
    return text;
}

}  // namespace pekemaru::launch

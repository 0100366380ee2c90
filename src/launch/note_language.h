#pragma once

#include <string>
#include <string_view>
#include <vector>

// The language of the notes told on standard error when the game has ended: English
// message ids looked up in the program's gettext catalogue ("pekemaru", the one that
// holds the error texts), in the language catalogue_language.h chooses.
namespace pekemaru::launch {

// Chooses the language from the environment and binds the catalogue installed beside the
// program; translations come out in `codeset` (the locale's character set). Changes only
// the messages' category of the locale.
void chooseNoteLanguage(const std::string& codeset);

// `form` with `arguments` put in for its "%1$s", "%2$s", ... (no translation).
std::string formText(const std::string& form, const std::vector<std::string>& arguments);

// The translation of `form` (the form itself when there is none), with `arguments` put in
// for its "%1$s", "%2$s", ...
std::string noteText(const std::string& form, const std::vector<std::string>& arguments = {});

}  // namespace pekemaru::launch

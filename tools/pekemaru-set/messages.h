#pragma once

#include <string>

// The tool's messages: English message ids looked up in the gettext catalogue
// "pekemaru-set". Japanese is used under a Japanese locale and whenever the locale names
// no language, since the game's players are Japanese; every text comes out in UTF-8.
namespace pekemaru::set_tool {

// Chooses the language from the environment and binds the catalogue installed beside the
// program (share/locale under the folder above bin/). Called once by main.
void setUpMessages();

// The translation of `id` (the id itself when there is none).
const char* tr(const char* id) __attribute__((format_arg(1)));

// printf into a string; the formats come from tr() and may number their arguments (%1$s)
// so that a translation can reorder them.
std::string format(const char* form, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pekemaru::set_tool

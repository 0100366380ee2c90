#pragma once

#include <string>

// The language of a program's messages: English message ids looked up in a gettext
// catalogue installed beside the program (share/locale of its prefix). Japanese under a
// Japanese locale and under one that names no language (C, POSIX, C.UTF-8), since the game
// and its tools speak Japanese; English otherwise.
namespace pekemaru::launch {

// Chooses the language from the environment and binds `domain`'s catalogue, its
// translations coming out in `codeset`. The caller has set the locale from the
// environment already; only the messages' category may be changed here.
void bindCatalogue(const char* domain, const std::string& codeset);

}  // namespace pekemaru::launch

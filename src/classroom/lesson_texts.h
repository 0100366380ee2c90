#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pekemaru::classroom {

// The languages of the lesson's texts: Japanese, and English for a browser that asks for it.
enum class Language { Japanese, English };

// The language a browser asks for first in its Accept-Language header: English when it
// names English before Japanese, Japanese otherwise.
Language languageOf(std::string_view acceptLanguage);

// One text of the catalogue by its key, in `language`; the key itself when unknown. The
// arguments take the places of {0}, {1}, ... in it.
std::string lessonText(std::string_view key, Language language,
                       std::initializer_list<std::string_view> arguments = {});

// The whole catalogue as JSON, {"ja": {key: text, ...}, "en": {...}}: the pages' texts.
std::string lessonCatalogueJson();

}  // namespace pekemaru::classroom

#pragma once

#include <string>
#include <string_view>

namespace pekemaru::classroom {

// `text` as a JSON string, quotes included.
std::string jsonString(std::string_view text);

// The value of `name` in a URL query ("a=1&b=2"), percent-decoding left out: the values
// the server reads are tokens of hexadecimal digits or of the teacher's choosing.
std::string queryValue(std::string_view query, std::string_view name);

// The value of cookie `name` in a Cookie header.
std::string cookieValue(std::string_view header, std::string_view name);

// ---- What a student's page is told by the server ----
// In Japanese, or in English for a browser that prefers English to Japanese.

enum class Language { Japanese, English };

// The language of an Accept-Language header: English when it ranks an English tag above
// every Japanese one, otherwise (and when it names neither) Japanese.
Language languageOf(std::string_view acceptLanguage);

enum class StudentNotice {
    ClassroomFull,  // `number`: the most games at once
    AddressFull,    // `number`: the most games from one address
    GameNotStarted,
    OpenedElsewhere,  // another page took the game over
    MessageTooLarge,  // `number`: the largest message a page may send
    MessagesRefused,  // too many messages the game does not take
    KeysTooFast,
    MoreThanGameTakes,
    ClassroomEnded,
};

std::string studentNotice(StudentNotice notice, Language language, long number = 0);

}  // namespace pekemaru::classroom

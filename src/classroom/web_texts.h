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

}  // namespace pekemaru::classroom

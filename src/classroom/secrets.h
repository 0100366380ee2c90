#pragma once

#include <string>
#include <string_view>

namespace pekemaru::classroom {

// 128 random bits from the kernel's generator, as 32 lowercase hexadecimal digits.
std::string randomToken();

// Whether two texts are equal, in a time that does not depend on where they differ.
bool sameSecret(std::string_view given, std::string_view expected);

}  // namespace pekemaru::classroom

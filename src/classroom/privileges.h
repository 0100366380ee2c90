#pragma once

#include <string>

namespace pekemaru::classroom {

// Becomes the user `name` for good: its groups, its group, then its id, each checked, and
// checked again by trying to take root back. Empty when done, otherwise why not.
std::string becomeUser(const std::string& name);

}  // namespace pekemaru::classroom

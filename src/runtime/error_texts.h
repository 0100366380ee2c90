#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "base/run_error.h"

namespace pekemaru {

// Short texts for the error numbers, from a message catalogue kept outside the program
// (a compiled gettext catalogue whose texts are code page 932 bytes). Without a catalogue,
// or for a number it lacks, there is no text.
class ErrorTextProvider {
  public:
    ErrorTextProvider() = default;

    // Reads the catalogue at `path`; a missing or malformed file gives no texts.
    static ErrorTextProvider load(const std::string& path);
    // The catalogue installed with the running executable.
    static std::string installedCatalogPath();

    // The text for `number`, at most 127 bytes; empty when there is none.
    std::string_view text(ErrorNumber number) const;
    bool empty() const { return texts_.empty(); }

  private:
    std::unordered_map<ErrorNumber, std::string> texts_;
};

}  // namespace pekemaru

#pragma once

namespace pekemaru {

// The code that follows every print item, on the screen and in files alike.
enum class ItemSeparator {
    EndLine = 0,   // CR LF
    NextZone = 1,  // spaces up to the next 14-column zone
    Adjacent = 2,  // nothing: the next item follows directly
};

inline constexpr int printZoneWidth = 14;

}  // namespace pekemaru

/*
 * Finds the question files of a folder and picks, from a list of set names, those a mistyped name
 * may have meant. The two public functions share no state: the list one returns can be handed to
 * the other. Closeness is an edit distance over bytes, joined by a test for one name starting the
 * other.
 */
#include "set_names.h"

#include <dirent.h>

#include <algorithm>
#include <numeric>

#include "files/name_resolution.h"
#include "game/texts.h"

namespace pekemaru::set_tool {

namespace {

char folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Levenshtein distance over bytes, ASCII letters without case.
int editDistance(std::string_view a, std::string_view b) {
    // Two rows of the distance table are enough, since a row depends only on the one before it.
    // The first row is 0, 1, 2 and so on: making j bytes out of nothing takes j insertions.
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int change = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
        }
        std::swap(previous, current);
    }
    // The swap has put the last finished row in `previous`; with an empty `a` it is still the
    // first row, giving the length of `b`.
    return previous[b.size()];
}

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && equalIgnoringCase(text.substr(0, start.size()), start);
}

}  // namespace

std::optional<std::vector<std::string>> setsInFolder(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view file = entry->d_name;
        // The size test keeps out a file whose name would be empty once its last two bytes are cut
        // off.
        if (file.size() > 2 && matchesWildcard(texts::questionPattern, file)) {
            names.emplace_back(file.substr(0, file.size() - 2));
        }
    }
    ::closedir(directory);
    // readdir promises no order, so the names are sorted by their bytes.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> closeNames(std::string_view name, const std::vector<std::string>& sets) {
    constexpr int farthest = 2;
    std::vector<std::pair<int, std::string>> close;
    for (const std::string& set : sets) {
        int distance = editDistance(name, set);
        // An empty name starts every set, so without this test it would match them all.
        const bool prefix = !name.empty() && (startsWithIgnoringCase(set, name) ||
                                              startsWithIgnoringCase(name, set));
        if (distance > farthest && !prefix) continue;
        // Names kept only for their prefix all rank 3, behind the real near misses. For ANI,
        // ANIMAL is 3 edits away and ranks 3, while ANA ranks 1. The stable sort keeps the order
        // of `sets` within a rank.
        close.emplace_back(std::min(distance, farthest + 1), set);
    }
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [distance, set] : close)
        names.push_back(std::move(set));
    return names;
}

}  // namespace pekemaru::set_tool

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pekemaru::classroom {

struct RankingRow {
    std::string name;   // UTF-8
    std::string score;  // the score as the file writes it, without spaces
};

// The rows of RANK.DAT as the game writes them: a name line and a score line for each of
// ranks 1 to 10, lines ending in CR LF, the file ending with the byte 0x1A. Names are
// code page 932 and come back as UTF-8. A file cut short gives the rows it holds whole.
std::vector<RankingRow> parseRanking(std::string_view bytes);

// RANK.DAT of the current directory read whole, or nullopt when it cannot be read. The
// caller holds the folder's lock, so no game is rewriting it meanwhile.
std::optional<std::string> readRankingBytes();

}  // namespace pekemaru::classroom

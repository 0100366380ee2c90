#pragma once

#include <cstddef>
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

// The most RANK.DAT may hold: ten names and scores are far less.
inline constexpr std::size_t rankingLimit = 64 << 10;

// RANK.DAT of the current directory opened for reading (-1 when there is none or it is not
// a regular file of its own: a link, a named pipe or a device is refused). The caller
// holds the folder's lock while it opens, so that no game is between writing and
// renaming; the file's bytes can then be read with the lock released (a rewrite replaces
// the file, it never changes the one opened).
int openRankingFile();

// The bytes of the file openRankingFile gave, or nullopt when it is larger than
// rankingLimit or cannot be read; the descriptor is closed.
std::optional<std::string> readRankingBytes(int fd);

}  // namespace pekemaru::classroom

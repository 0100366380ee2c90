/*
 * Finds and reads the game's ranking file and turns its bytes into rows. Opening and reading are
 * separate calls, so that a caller can hold the folder's lock for the opening alone; parsing works
 * on bytes already in memory.
 */
#include "classroom/ranking_file.h"

#include "classroom/folder_entry.h"
#include "classroom/regular_file.h"
#include "platform/codepage/cp932.h"

namespace pekemaru::classroom {

namespace {

constexpr int rankingRows = 10;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::vector<RankingRow> parseRanking(std::string_view bytes) {
    // The end mark and whatever follows it are cut off before the lines are split.
    if (const std::size_t end = bytes.find('\x1A'); end != std::string_view::npos) {
        bytes = bytes.substr(0, end);
    }
    std::vector<std::string_view> lines;
    // Stops at 20 lines, two for each of the ten ranks.
    while (!bytes.empty() && lines.size() < 2 * rankingRows) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) break;  // a line without its end is not whole
        std::string_view line = bytes.substr(0, newline);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        bytes.remove_prefix(newline + 1);
    }
    std::vector<RankingRow> rows;
    // Lines are taken in pairs, and a name whose score line is missing is dropped: five whole
    // lines give two rows.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        rows.push_back({platform::cp932ToUtf8(lines[i]), std::string(trimmed(lines[i + 1]))});
    }
    return rows;
}

int openRankingFile() {
    const std::optional<std::string> name = entryNamed("RANK.DAT");
    return name ? openRegularFile(*name, false) : -1;
}

std::optional<std::string> readRankingBytes(int fd) {
    return readOpenedFile(fd, rankingLimit);
}

}  // namespace pekemaru::classroom

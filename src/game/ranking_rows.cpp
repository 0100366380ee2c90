#include "game/ranking_rows.h"

#include <algorithm>

#include "base/run_error.h"
#include "files/file_table.h"
#include "files/number_parse.h"
#include "files/number_rules.h"

namespace pekemaru {

namespace {

// The next line as readLine gives it; false when it is refused as too long, and then it is
// passed over. Reading past the end and the file system's errors are raised.
bool readWholeLine(FileTable& files, int channel, std::string& line) {
    try {
        files.readLine(channel, line);
        return true;
    } catch (const RunError& error) {
        if (error.number != errc::textTooLong) throw;
    }
    files.skipLine(channel);
    return false;
}

}  // namespace

std::vector<RankRow> readWholeRankRows(FileTable& files, std::string_view name, int channel,
                                       int rows) {
    std::vector<RankRow> whole;
    files.open(name, FileMode::Input, ShareMode::DenyNone, channel);
    try {
        for (int k = 1; k <= rows && !files.atEnd(channel); ++k) {
            RankRow row;
            std::string score;
            const bool nameRead = readWholeLine(files, channel, row.name);
            if (files.atEnd(channel)) break;  // a name without its score line
            if (!readWholeLine(files, channel, score) || !nameRead) continue;
            // A score line cut by the file's end may have lost digits: no row.
            if (!files.channel(channel).lineEnded) break;
            try {
                row.score = storeSingle(parseNumber(score).value);
            } catch (const RunError& error) {
                if (error.number != errc::overflow) throw;
                continue;
            }
            whole.push_back(std::move(row));
        }
    } catch (const RunError& error) {
        files.close({channel});
        if (error.number != errc::readPastEnd) throw;
        return whole;
    }
    files.close({channel});
    return whole;
}

std::vector<RankRow> mergeRankRows(const std::vector<RankRow>& kept,
                                   const std::vector<RankRow>& found, int rows) {
    std::vector<RankRow> merged = kept;
    std::vector<bool> matched(kept.size(), false);
    for (const RankRow& row : found) {
        bool known = false;
        for (std::size_t i = 0; i < kept.size() && !known; ++i) {
            // A kept row answers for one found row only: one "A 50" kept and two found make two in
            // all.
            if (!matched[i] && kept[i] == row) matched[i] = known = true;
        }
        if (!known) merged.push_back(row);
    }
    // Stable, since `kept` stands first in `merged` and must stay ahead on equal scores.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const RankRow& a, const RankRow& b) { return a.score > b.score; });
    if (merged.size() > static_cast<std::size_t>(rows))
        merged.resize(static_cast<std::size_t>(rows));
    return merged;
}

}  // namespace pekemaru

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classroom/asio.h"
#include "classroom/ranking_file.h"

namespace pekemaru::classroom {

// The ranking of the current directory, kept up to date: read under the folder's lock at
// start and again whenever the kernel says RANK.DAT was written, moved or removed. A lock
// held by a game is waited for by trying again shortly, never by blocking the server.
class RankingWatch {
  public:
    using Changed = std::function<void(const std::vector<RankingRow>&)>;

    RankingWatch(asio::io_context& io, Changed changed);
    ~RankingWatch();
    RankingWatch(const RankingWatch&) = delete;
    RankingWatch& operator=(const RankingWatch&) = delete;

    // False (with `problem` set) when the folder cannot be watched; the ranking is then
    // read once.
    bool start(std::string& problem);
    void stop();
    const std::vector<RankingRow>& rows() const { return rows_; }

  private:
    void readEvents();
    void scheduleRead(std::chrono::milliseconds delay);
    void readNow();

    asio::posix::stream_descriptor events_;
    asio::steady_timer retry_;
    Changed changed_;
    std::vector<char> buffer_;
    std::vector<RankingRow> rows_;
    std::optional<std::string> lastBytes_;
    bool readPending_ = false;
    bool stopped_ = false;
};

}  // namespace pekemaru::classroom

/*
 * Keeps the ranking's rows current by watching the current directory with inotify. Events naming
 * RANK.DAT start a short timer, and the timer's end reads the file under the folder's lock; if the
 * lock is taken, the same timer is used to try again. The owner's callback runs only when the
 * bytes differ from the last ones read.
 */
#include "classroom/ranking_watch.h"

#include <strings.h>
#include <sys/inotify.h>

#include <cerrno>
#include <cstring>

#include "files/folder_lock.h"

namespace pekemaru::classroom {

namespace {
constexpr auto lockRetry = std::chrono::milliseconds(20);
constexpr auto settle = std::chrono::milliseconds(5);
}  // namespace

RankingWatch::RankingWatch(asio::io_context& io, Changed changed)
    : events_(io), retry_(io), changed_(std::move(changed)), buffer_(16384) {}

RankingWatch::~RankingWatch() {
    stop();
}

bool RankingWatch::start(std::string& problem) {
    readNow();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        problem = std::string("cannot watch the folder: ") + std::strerror(errno);
        return false;
    }
    constexpr std::uint32_t mask =
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE;
    if (::inotify_add_watch(fd, ".", mask) < 0) {
        problem = std::string("cannot watch the folder: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The stream descriptor owns fd from here on, and stop() closes it.
    events_.assign(fd);
    readEvents();
    return true;
}

void RankingWatch::stop() {
    stopped_ = true;
    beast::error_code ignored;
    retry_.cancel();
    events_.close(ignored);
}

void RankingWatch::readEvents() {
    events_.async_read_some(asio::buffer(buffer_),
                            [this](beast::error_code error, std::size_t size) {
                                if (error || stopped_) return;
                                bool aboutRanking = false;
                                std::size_t at = 0;
                                // One read can bring several events, each a fixed header followed
                                // by event.len bytes of name, so the offset moves by both.
                                while (at + sizeof(inotify_event) <= size) {
                                    inotify_event event;
                                    std::memcpy(&event, buffer_.data() + at, sizeof event);
                                    const char* name = buffer_.data() + at + sizeof(inotify_event);
                                    if (event.len > 0 && ::strcasecmp(name, "RANK.DAT") == 0)
                                        aboutRanking = true;
                                    // The kernel dropped events from a full queue; one of them may
                                    // have been about the ranking, so it is read to be sure.
                                    if (event.mask & IN_Q_OVERFLOW) aboutRanking = true;
                                    at += sizeof(inotify_event) + event.len;
                                }
                                if (aboutRanking) scheduleRead(settle);
                                readEvents();
                            });
}

void RankingWatch::scheduleRead(std::chrono::milliseconds delay) {
    // A read already waiting will see the later changes too, so a burst of events costs one read.
    if (readPending_ || stopped_) return;
    readPending_ = true;
    retry_.expires_after(delay);
    retry_.async_wait([this](beast::error_code error) {
        // Cleared before readNow, which may need to schedule the next try itself when the lock is
        // taken.
        readPending_ = false;
        if (!error && !stopped_) readNow();
    });
}

void RankingWatch::readNow() {
    FolderLock lock;
    if (!lock.tryTake()) {
        scheduleRead(lockRetry);
        return;
    }
    const int fd = openRankingFile();
    // The lock is needed only for the opening; letting go here keeps the games from waiting while
    // the bytes are read.
    lock.release();
    std::optional<std::string> bytes = readRankingBytes(fd);
    if (bytes == lastBytes_) return;
    lastBytes_ = std::move(bytes);
    // With no readable file the rows become empty, and the callback is told so.
    rows_ = lastBytes_ ? parseRanking(*lastBytes_) : std::vector<RankingRow>{};
    if (changed_) changed_(rows_);
}

}  // namespace pekemaru::classroom

/*
 * Looks at the running games once a second and reports one that holds the play folder's lock,
 * stays stopped or leaves sent data unread for too long. A call to stir starts a chain of timer
 * waits; each wait ends in a look, which updates the marks kept per pid, and the chain renews
 * itself while there is reason to go on. The lock is recognised by the device and inode that start
 * records, so start has to come before the first look.
 */
#include "classroom/stall_watch.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <string>

#include "classroom/regular_file.h"

namespace pekemaru::classroom {

namespace {

constexpr auto lookEvery = std::chrono::seconds(1);
// A rewrite under the lock takes milliseconds, a game's wait between reads of its socket
// far less than a second; these are many times that, even on a loaded machine.
constexpr auto lockBound = std::chrono::seconds(5);
constexpr auto stoppedBound = std::chrono::seconds(5);
constexpr auto unreadBound = std::chrono::seconds(10);
// How long the watch goes on after the games were last sent something: a few looks, enough
// to see a game not read it, be stopped or keep the lock; what it saw keeps it going until
// cleared or told.
constexpr auto quietAfter = std::chrono::seconds(3);
constexpr std::size_t locksLimit = 4 << 20;

// Splits at runs of spaces, so padded columns give no empty fields. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t end = std::min(line.find(' '), line.size());
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return fields;
}

// Takes the text only if all of it is a number: "12x" and an empty text fail.
template <typename T>
bool numberOf(std::string_view text, T& out, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<HeldLock> parseHeldLocks(std::string_view text) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131090 0 EOF"; a waiter has "->" after the
    // number; an open-file lock has no process (-1).
    std::vector<HeldLock> locks;
    while (!text.empty()) {
        // The last line may lack its newline; the end of the text then stands in for it.
        const std::size_t newline = std::min(text.find('\n'), text.size());
        const std::vector<std::string_view> fields = fieldsOf(text.substr(0, newline));
        text.remove_prefix(std::min(newline + 1, text.size()));
        if (fields.size() < 6 || fields[1] == "->") continue;
        HeldLock lock;
        long long pid = 0;
        if (!numberOf(fields[4], pid) || pid <= 0) continue;
        lock.pid = static_cast<pid_t>(pid);
        // "08:02:131090" is major 8, minor 2, inode 131090: the device numbers are hexadecimal,
        // the inode decimal.
        const std::string_view file = fields[5];
        const std::size_t first = file.find(':');
        const std::size_t second = file.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) continue;
        if (!numberOf(file.substr(0, first), lock.major, 16) ||
            !numberOf(file.substr(first + 1, second - first - 1), lock.minor, 16) ||
            !numberOf(file.substr(second + 1), lock.inode)) {
            continue;
        }
        locks.push_back(lock);
    }
    return locks;
}

bool statSaysStopped(std::string_view stat) {
    // "PID (NAME) S ...": the name may hold anything, so the state follows its last ')'.
    const std::size_t close = stat.rfind(')');
    // In "7 (a) b) T 1" the last ')' is at index 7, so the state is the 'T' at index 9. Text cut
    // off before the state counts as not stopped.
    if (close == std::string_view::npos || close + 2 >= stat.size()) return false;
    const char state = stat[close + 2];
    return state == 'T' || state == 't';
}

StallWatch::StallWatch(asio::io_context& io, Games games, Stalled stalled)
    : timer_(io), games_(std::move(games)), stalled_(std::move(stalled)) {}

// The folder is resolved once, so a later change of the working directory does not move the watch.
// If stat fails, folder_ keeps its zeros.
void StallWatch::start() {
    struct stat info {};
    if (::stat(".", &info) == 0) {
        folder_.major = ::major(info.st_dev);
        folder_.minor = ::minor(info.st_dev);
        folder_.inode = info.st_ino;
    }
}

void StallWatch::stir() {
    stirred_ = std::chrono::steady_clock::now();
    // While a chain of waits is running, moving stirred_ is enough to prolong it; a second tick
    // would start another chain beside it.
    if (!ticking_ && !stopped_) tick();
}

// A mark at the zero time point means the condition is not present. A game already reported does
// not keep the watch awake, or one that stayed stalled would cause a wake-up every second for as
// long as it lasts.
bool StallWatch::somethingSeen() const {
    for (const auto& [pid, marks] : marks_) {
        const bool marked = marks.locking != std::chrono::steady_clock::time_point{} ||
                            marks.stopped != std::chrono::steady_clock::time_point{} ||
                            marks.unread != std::chrono::steady_clock::time_point{};
        if (marked && !marks.reported) return true;
    }
    return false;
}

void StallWatch::stop() {
    // Set for good: neither stir nor tick arms the timer afterwards. The cancelled wait still runs
    // its handler, which uses this object, so the watch must outlive it.
    stopped_ = true;
    timer_.cancel();
}

void StallWatch::tick() {
    ticking_ = !stopped_;
    if (stopped_) return;
    timer_.expires_after(lookEvery);
    timer_.async_wait([this](beast::error_code error) {
        if (error || stopped_) {
            ticking_ = false;
            return;
        }
        // ticking_ stays true during the look, so a stir made from the stalled callback starts no
        // second chain. If the callback stops the watch, the tick below sees stopped_ and ends the
        // chain.
        look();
        if (std::chrono::steady_clock::now() - stirred_ < quietAfter || somethingSeen()) {
            tick();
        } else {
            ticking_ = false;
        }
    });
}

void StallWatch::look() {
    const auto now = std::chrono::steady_clock::now();
    const std::vector<WatchedGame> games = games_();
    // An unreadable lock table counts as no locks held, which clears the locking marks.
    const std::vector<HeldLock> locks =
        parseHeldLocks(readRegularFile("/proc/locks", locksLimit, true).value_or(""));
    // Only games still in the list are carried over, so the marks of one that left are dropped and
    // cannot pass to a later process with the same pid.
    std::map<pid_t, Marks> kept;
    std::vector<std::pair<pid_t, const char*>> stalled;
    for (const WatchedGame& game : games) {
        Marks marks = marks_[game.pid];
        // Tells how long a condition has held without a break between looks. First seen at second
        // 10 it gives 0, at second 15 it gives 5 and reaches lockBound; one look without it starts
        // the count again.
        const auto since = [&](std::chrono::steady_clock::time_point& mark, bool now_true) {
            if (!now_true) {
                mark = {};
                return std::chrono::steady_clock::duration::zero();
            }
            if (mark == std::chrono::steady_clock::time_point{}) mark = now;
            return now - mark;
        };
        bool locking = false;
        for (const HeldLock& lock : locks) {
            locking = locking || (lock.pid == game.pid && lock.inode == folder_.inode &&
                                  lock.major == folder_.major && lock.minor == folder_.minor);
        }
        const std::string stat =
            readRegularFile("/proc/" + std::to_string(game.pid) + "/stat", 4096, true).value_or("");
        // SIOCOUTQ gives the bytes still queued on the server's socket. Only an empty queue clears
        // the mark, so a game that reads a little but leaves some behind still counts.
        int unread = 0;
        if (game.socket < 0 || ::ioctl(game.socket, SIOCOUTQ, &unread) != 0) unread = 0;
        const char* why = nullptr;
        // All three are evaluated at every look, because since also moves the marks. When several
        // bounds are passed, the last reason wins.
        if (since(marks.locking, locking) >= lockBound) why = "kept the play folder's lock";
        if (since(marks.stopped, statSaysStopped(stat)) >= stoppedBound) why = "was stopped";
        if (since(marks.unread, unread > 0) >= unreadBound) why = "read nothing it was sent";
        if (why && !marks.reported) {
            marks.reported = true;
            stalled.emplace_back(game.pid, why);
        }
        kept[game.pid] = marks;
    }
    // The marks are stored before any callback runs, so a callback that calls stir or stop finds
    // the watch's state complete.
    marks_ = std::move(kept);
    for (const auto& [pid, why] : stalled)
        stalled_(pid, why);
}

}  // namespace pekemaru::classroom

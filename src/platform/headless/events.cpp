// The headless backend's events, virtual clock and script.

#include <algorithm>
#include <stdexcept>

#include "platform/codepage/cp932.h"
#include "platform/headless/backend.h"

namespace pekemaru::platform {
namespace {

constexpr std::uint32_t msPerDay = 24u * 60u * 60u * 1000u;

// A program that goes on after this many Close events ignores its window being closed;
// the test is stopped rather than left spinning.
constexpr int closeLimit = 100;

bool reached(std::uint32_t now, std::uint32_t time) {
    return static_cast<std::int32_t>(now - time) >= 0;
}

}  // namespace

// ---- the test's side ----

void HeadlessPlatform::push(Event event) {
    queue_.push_back(std::move(event));
}

void HeadlessPlatform::pushAt(std::uint32_t time, Event event) {
    // In the order of delivery: by time from now (the counter wraps), then as pushed.
    const auto fromNow = [this](std::uint32_t t) { return static_cast<std::int32_t>(t - now_); };
    const auto later = std::find_if(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) {
        return fromNow(s.time) > fromNow(time);
    });
    scheduled_.insert(later, {time, std::move(event)});
    queueDueEvents();
}

void HeadlessPlatform::typeText(std::string_view utf8) {
    while (!utf8.empty()) {
        const Utf8Character c = utf8Decode(utf8);
        utf8.remove_prefix(static_cast<std::size_t>(c.length));
        std::string bytes = encodeCp932(c.character);
        if (!bytes.empty()) push({EventKind::Characters, Key::Left, false, std::move(bytes)});
    }
}

void HeadlessPlatform::pressKey(Key key, bool shift) {
    push({EventKind::KeyDown, key, shift, {}});
}

void HeadlessPlatform::close() {
    push({EventKind::Close, Key::Left, false, {}});
}

void HeadlessPlatform::closeWindow() {
    close();
}

void HeadlessPlatform::setScript(Script script) {
    script_ = std::move(script);
    scriptFinished_ = !script_;
}

void HeadlessPlatform::setLocalTime(TimeOfDay time) {
    const std::int64_t wanted =
        ((std::int64_t{time.hours} * 60 + time.minutes) * 60 + time.seconds) * 1000;
    timeOfDayOffsetMs_ = wanted - now_;
}

void HeadlessPlatform::advanceClock(std::uint32_t ms) {
    now_ += ms;
    queueDueEvents();
}

// ---- Platform: events ----

bool HeadlessPlatform::eventWaiting() {
    queueDueEvents();
    if (!queue_.empty()) return true;
    if (++falsePolls_ >= options_.stallPolls) {
        falsePolls_ = 0;
        waitForInput(now_ + options_.stallStepMs);
    }
    return !queue_.empty();
}

bool HeadlessPlatform::takeEvent(Event& event) {
    queueDueEvents();
    if (queue_.empty()) return false;
    event = std::move(queue_.front());
    queue_.pop_front();
    falsePolls_ = 0;
    idles_ = 0;
    clockReads_ = 0;
    inputWaits_ = 0;
    idleRun_.end();
    if (event.kind == EventKind::Close) closeDelivered_ = true;
    return true;
}

void HeadlessPlatform::idle(bool waitingForKey) {
    queueDueEvents();
    if (!queue_.empty()) return;
    clockReads_ = 0;
    ++idles_;
    if (idles_ % std::max(1u, options_.scriptIdles) == 0 && callScript()) return;
    if (idleRun_.batch(waitingForKey)) {
        // Blocks as the real backends do: the virtual clock goes to what ends the block.
        idles_ = 0;
        ++wakeUps_;
        waitForInput(now_ + options_.stallStepMs);
        return;
    }
    if (idles_ >= options_.stallIdles) {
        idles_ = 0;
        waitForInput(now_ + options_.stallStepMs);
    }
}

bool HeadlessPlatform::waitEvent(std::uint32_t deadline) {
    idleRun_.end();
    ++wakeUps_;
    clockReads_ = 0;
    queueDueEvents();
    if (!queue_.empty()) return true;
    const auto length = static_cast<std::int32_t>(deadline - now_);
    if (length <= 0) {
        // No time to wait: a poll like idle().
        idle(false);
        return !queue_.empty();
    }
    if (const Scheduled* next = nextScheduled(); next != nullptr && reached(deadline, next->time)) {
        passTime(next->time);
        return true;
    }
    if (callScript()) return true;
    if (static_cast<std::uint32_t>(length) >= options_.longWaitMs) return waitForInput(deadline);
    passTime(deadline);
    return !queue_.empty();
}

// The program waits for input with nothing queued: a scheduled event comes next, or a
// little time passes for a script that still has something to do; otherwise the window
// closes.
bool HeadlessPlatform::waitForInput(std::uint32_t deadline) {
    if (const Scheduled* next = nextScheduled()) {
        passTime(next->time);
        return true;
    }
    if (callScript()) return true;
    if (!scriptFinished_) {
        if (++inputWaits_ < options_.patience) {
            const std::uint32_t step = now_ + options_.stallStepMs;
            passTime(reached(step, deadline) ? deadline : step);
            return !queue_.empty();
        }
        gaveUp_ = true;
    }
    deliverClose();
    return true;
}

void HeadlessPlatform::deliverClose() {
    if (++closesDelivered_ > closeLimit) {
        throw std::logic_error("headless platform: the program does not end after Close");
    }
    close();
}

// Whether the script pushed an event.
bool HeadlessPlatform::callScript() {
    if (scriptFinished_ || inScript_) return false;
    inScript_ = true;
    const bool more = script_(*this);
    inScript_ = false;
    if (!more) scriptFinished_ = true;
    queueDueEvents();
    return !queue_.empty();
}

void HeadlessPlatform::passTime(std::uint32_t deadline) {
    if (!reached(now_, deadline)) now_ = deadline;
    queueDueEvents();
}

const HeadlessPlatform::Scheduled* HeadlessPlatform::nextScheduled() const {
    return scheduled_.empty() ? nullptr : &scheduled_.front();
}

void HeadlessPlatform::queueDueEvents() {
    // scheduled_ is kept in the order of delivery, so only its front can be due.
    auto due = scheduled_.begin();
    while (due != scheduled_.end() && reached(now_, due->time)) {
        queue_.push_back(std::move(due->event));
        ++due;
    }
    if (due != scheduled_.begin()) scheduled_.erase(scheduled_.begin(), due);
}

// ---- Platform: clocks ----

std::uint32_t HeadlessPlatform::milliseconds() {
    if (queue_.empty() && ++clockReads_ >= options_.stallClockReads) {
        // Read in a loop with nothing else happening: a spin wait, which time must end.
        clockReads_ = 0;
        passTime(now_ + options_.stallStepMs);
    }
    return now_;
}

TimeOfDay HeadlessPlatform::localTime() {
    std::int64_t ms = (std::int64_t{now_} + timeOfDayOffsetMs_) % msPerDay;
    if (ms < 0) ms += msPerDay;
    const auto seconds = static_cast<int>(ms / 1000);
    return {seconds / 3600, seconds / 60 % 60, seconds % 60};
}

}  // namespace pekemaru::platform

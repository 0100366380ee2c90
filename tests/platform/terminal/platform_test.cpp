// The terminal backend on a pseudo-terminal, in this process.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/terminal/backend.h"
#include "pseudo_terminal.h"

namespace pekemaru::platform {
namespace {

using testing::PseudoTerminal;
using testing::sameModes;
using testing::ScreenEmulator;

// Runs a TerminalPlatform on the slave side of a pseudo-terminal while the tests act as the
// terminal on the other side. They type bytes or raise signals and collect events through
// eventsWithin; in the other direction draw sends cells out, and readScreen feeds the written
// bytes to an emulator whose rows and cells are then compared. A pipe stands in for standard
// error. Tests call open themselves, because some must first note the terminal's modes or shrink
// it.
class TerminalPlatformTest : public ::testing::Test {
  protected:
    PseudoTerminal pty{80, 24};
    ScreenEmulator screen{80, 24, 1};
    // The values stay -1 if pipe fails; TearDown still runs then, and closing -1 merely returns an
    // error.
    int messages[2] = {-1, -1};
    std::unique_ptr<TerminalPlatform> platform;

    void SetUp() override { ASSERT_EQ(pipe(messages), 0); }
    void TearDown() override {
        // The platform goes first, while the pipe it was given for messages and the
        // pseudo-terminal are still open.
        platform.reset();
        close(messages[0]);
        close(messages[1]);
    }

    void open() {
        TerminalOptions options;
        options.inputFd = pty.slave();
        options.outputFd = pty.slave();
        options.messageFd = messages[1];
        options.term = "xterm-256color";
        options.colorterm = "truecolor";
        options.codeset = "UTF-8";
        platform = std::make_unique<TerminalPlatform>(options);
    }

    // Everything written to the terminal so far, into the screen.
    void readScreen() {
        // One read may return just part of the output, so reading goes on until nothing is left.
        for (std::string bytes = pty.read(0); !bytes.empty(); bytes = pty.read(0)) {
            screen.feed(bytes);
        }
    }

    void draw(int row, int column, std::u8string_view utf8) {
        std::vector<DisplayCell> cells;
        // One cell per code page 932 byte: a double-byte character fills two neighbouring cells, a
        // half-width katakana one.
        for (char b : cp932(utf8))
            cells.push_back({static_cast<std::uint8_t>(b), {255, 255, 255}});
        platform->drawRun(row, column, cells, {0, 128, 0});
        platform->present();
    }

    std::vector<Event> eventsWithin(std::uint32_t ms) {
        std::vector<Event> events;
        // The deadline is absolute and on the platform's own counter, which can stand still, so it
        // is worked out from milliseconds() and not from a system clock.
        platform->waitEvent(platform->milliseconds() + ms);
        Event event;
        while (platform->takeEvent(event))
            events.push_back(event);
        return events;
    }
};

TEST_F(TerminalPlatformTest, RawModeWhileRunningAndTheModesFromBeforeAfter) {
    const termios before = pty.modes();
    open();
    const termios raw = pty.modes();
    // Without ISIG a typed Ctrl+C arrives as byte 3 instead of a signal; without IXON, Ctrl+S and
    // Ctrl+Q arrive as bytes too.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    readScreen();
    EXPECT_TRUE(screen.alternateScreen());
    EXPECT_FALSE(screen.cursorVisible());

    platform.reset();
    EXPECT_TRUE(sameModes(pty.modes(), before));
    // Read again after the reset, because the sequences that leave the alternate screen and show
    // the cursor are written while the platform is destroyed.
    readScreen();
    EXPECT_FALSE(screen.alternateScreen());
    EXPECT_TRUE(screen.cursorVisible());
}

TEST_F(TerminalPlatformTest, ChangesShowWhenTheProgramWaits) {
    open();
    platform->clear({0, 128, 0});
    draw(5, 15, u8"問題 1 ");
    platform->idle(false);
    readScreen();
    // substr counts UTF-8 bytes, not columns. The 15 blanks before the text take one byte each, so
    // the offset equals the column; 問題 is six bytes, and the space and the 1 make eight.
    EXPECT_EQ(screen.rowText(5).substr(15, 8), "問題 1");
    EXPECT_EQ(screen.cell(5, 15).paper, ScreenEmulator::rgb(0, 128, 0));

    draw(6, 0, u8"ﾀﾊ");
    // A deadline of now makes the wait end at once, yet it still counts as a wait and brings the
    // drawing out.
    platform->waitEvent(platform->milliseconds());
    platform->beep();
    readScreen();
    EXPECT_EQ(screen.rowText(6).substr(0, 6), "ﾀﾊ");
    EXPECT_EQ(screen.bells(), 1);
}

TEST_F(TerminalPlatformTest, KeysArriveAsEvents) {
    open();
    pty.type("\x1b[A\xe3\x81\x82\x03");
    const std::vector<Event> events = eventsWithin(5000);
    // The kana and the Ctrl+C share one Characters event, as bytes 0x82 0xA0 0x03; at this level
    // the break is still an ordinary byte.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[0].key, Key::Up);
    EXPECT_EQ(events[1].kind, EventKind::Characters);
    EXPECT_EQ(events[1].bytes, cp932(u8"あ") + "\x03");
}

TEST_F(TerminalPlatformTest, ALoneEscapeArrivesAfterTheWait) {
    open();
    pty.type("\x1b");
    const std::vector<Event> events = eventsWithin(5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "\x1b");
}

TEST_F(TerminalPlatformTest, SignalsFromOtherProcessesBecomeEvents) {
    open();
    // The platform must be open by now, since the default action of either signal would end the
    // test process. raise returns after the handler has run, so the events can be taken without
    // waiting.
    raise(SIGINT);
    raise(SIGTERM);
    std::vector<Event> events;
    Event event;
    while (platform->takeEvent(event))
        events.push_back(event);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bytes, "\x03") << "SIGINT is the break, as Ctrl+C";
    EXPECT_EQ(events[1].kind, EventKind::Close) << "SIGTERM closes the window";
}

TEST_F(TerminalPlatformTest, AHangUpClosesTheWindowOnce) {
    open();
    pty.closeMaster();
    std::vector<Event> events = eventsWithin(5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Close);
    // A hung-up terminal keeps reporting its end to whoever polls it; the second wait must run to
    // its deadline without another Close.
    EXPECT_FALSE(platform->waitEvent(platform->milliseconds() + 10));
}

// Bytes typed on the terminal and not yet read by the program.
int unread(const PseudoTerminal& pty) {
    // FIONREAD counts the bytes without taking them, so a second thread can watch the platform
    // read them.
    int count = 0;
    ioctl(pty.slave(), FIONREAD, &count);
    return count;
}

// While the terminal is too small the game stands still: waiting for an event blocks, keys
// typed meanwhile are dropped, the millisecond counter leaves out the time stood still,
// and the terminal made large enough again shows the screen whole.
TEST_F(TerminalPlatformTest, ATooSmallTerminalStandsStillDroppingKeysUntilLargeEnough) {
    pty.resize(60, 20);
    open();
    platform->clear({0, 128, 0});
    draw(0, 0, u8"ぺけまる");
    platform->flush();
    readScreen();
    // The 49 bytes stop just before the current size in the message.
    EXPECT_EQ(screen.rowText(0).substr(0, 49), "Please make the terminal at least 80 x 24 (it is ");
    draw(1, 0, u8"まだ見えない");

    using Clock = std::chrono::steady_clock;
    constexpr auto heldSmall = std::chrono::milliseconds(200);
    Clock::duration knownSmall{};
    // A second thread has to enlarge the terminal, because eventWaiting below blocks the main one
    // for as long as it is too small.
    std::thread enlarger([&] {
        pty.type("x\x1b[A1");
        // Read by the program, which stands still: dropped.
        for (int i = 0; i < 5000 && unread(pty) > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The clock starts once the typed keys have been read and stops before the resize, so
        // knownSmall never exceeds the time the terminal was really held small.
        const auto from = Clock::now();
        std::this_thread::sleep_for(heldSmall);
        knownSmall = Clock::now() - from;
        pty.resize(80, 24);
        kill(getpid(), SIGWINCH);
    });
    // The real clock is read outside the two counter readings, so its span covers theirs.
    const auto realStart = Clock::now();
    const std::uint32_t start = platform->milliseconds();
    const bool waiting = platform->eventWaiting();
    const std::uint32_t elapsed = platform->milliseconds() - start;
    const auto realElapsed = Clock::now() - realStart;
    // knownSmall may be read only after the join, which orders it after the thread's write.
    enlarger.join();
    EXPECT_EQ(unread(pty), 0);
    EXPECT_FALSE(waiting) << "a key typed while the terminal was too small was taken";
    EXPECT_TRUE(eventsWithin(10).empty());
    // The counter stood still at least while the terminal was known to be small.
    using std::chrono::duration_cast;
    using Ms = std::chrono::milliseconds;
    // If 230 ms really passed and 200 of them were known to be small, the counter may have
    // advanced by 32 at most; the 2 ms allow for rounding to whole milliseconds.
    EXPECT_LE(Ms(elapsed) + duration_cast<Ms>(knownSmall), duration_cast<Ms>(realElapsed) + Ms(2));
    readScreen();
    EXPECT_EQ(screen.rowText(0).substr(0, 12), "ぺけまる");
    // This row was drawn while the request covered the screen, so drawing done in that time must
    // be kept and shown later.
    EXPECT_EQ(screen.rowText(1).substr(0, 18), "まだ見えない");

    pty.type("y");
    const std::vector<Event> events = eventsWithin(5000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "y");
}

// Standing still, the game still ends by every way it ends today, and by Ctrl+C.
TEST_F(TerminalPlatformTest, ATooSmallTerminalStillEnds) {
    struct Way {
        const char* what;
        void (*end)(PseudoTerminal&);
    };
    const Way ways[] = {
        {"Ctrl+C", [](PseudoTerminal& p) { p.type("\x03"); }},
        {"SIGINT", [](PseudoTerminal&) { raise(SIGINT); }},
        {"SIGTERM", [](PseudoTerminal&) { raise(SIGTERM); }},
        {"SIGHUP", [](PseudoTerminal&) { raise(SIGHUP); }},
        {"the terminal hanging up", [](PseudoTerminal& p) { p.closeMaster(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Each way gets its own terminal, 10 columns too narrow, since one of them closes it for
        // good.
        PseudoTerminal small(70, 24);
        TerminalOptions options;
        options.inputFd = small.slave();
        options.outputFd = small.slave();
        options.messageFd = messages[1];
        options.term = "xterm-256color";
        options.codeset = "UTF-8";
        platform = std::make_unique<TerminalPlatform>(options);
        // This key must be dropped, so the list below holds nothing but the Close. Ctrl+C and
        // SIGINT also come out as Close here, where a large enough terminal gives byte 3.
        small.type("x");
        way.end(small);
        std::vector<EventKind> kinds;
        for (const Event& event : eventsWithin(5000))
            kinds.push_back(event.kind);
        EXPECT_EQ(kinds, std::vector<EventKind>{EventKind::Close});
        // Destroyed before small goes out of scope, as the platform uses that terminal's
        // descriptors.
        platform.reset();
    }
}

TEST_F(TerminalPlatformTest, AMessageIsALineOnStandardErrorWithTheTerminalGivenBack) {
    const termios before = pty.modes();
    open();
    platform->showMessage("PEKEMARU.EXE", cp932(u8"メモリが足りません"));
    // The platform still exists here, so it is showMessage itself that must have restored the
    // modes.
    EXPECT_TRUE(sameModes(pty.modes(), before));
    char buffer[256];
    const ssize_t n = read(messages[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    // read adds no terminating zero, so the string is built from the count. The text went in as
    // code page 932 and comes out as UTF-8.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
              "PEKEMARU.EXE: メモリが足りません\n");
}

}  // namespace
}  // namespace pekemaru::platform

/*
 * Drives the in-memory platform as a game would and checks what it shows, delivers and records,
 * with its clock standing in for real time. Events that are typed, pushed for a set time or made
 * by a script go into one queue, and the tests take them out by polling or by long blocking waits.
 * Waits, sounds and repeated clock reads move the clock, so no test sleeps. Once nothing more can
 * arrive, waiting for input has to end in a Close event, and the endless helper loops here depend
 * on that to return.
 */
#include "platform/headless/backend.h"

#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage/cp932.h"

namespace pekemaru::platform {
namespace {

// Takes events until takeEvent reports none, so the result keeps the order of arrival and the
// queue is empty afterwards.
std::vector<Event> takeAll(HeadlessPlatform& p) {
    std::vector<Event> events;
    Event e;
    while (p.takeEvent(e))
        events.push_back(e);
    return events;
}

// A program that polls for a key the way the game's loops do: statements that find
// nothing call idle() now and then. Gives the bytes of the first Characters event, or
// "close" when the window closes.
std::string pollForKey(HeadlessPlatform& p) {
    // The loop has no limit of its own: it ends with a Characters or Close event. Other kinds are
    // dropped, and whatever stands behind the returned event stays queued for the next call.
    for (;;) {
        for (int statement = 0; statement < 64; ++statement) {
            if (!p.eventWaiting()) continue;
            Event e;
            while (p.takeEvent(e)) {
                if (e.kind == EventKind::Close) return "close";
                if (e.kind == EventKind::Characters) return e.bytes;
            }
        }
        // Reached after 64 statements without a result. This is where the platform learns that the
        // program is only waiting, and can bring on the next input or the close.
        p.idle(true);
    }
}

// Waits for input the way line input does: long blocking waits.
std::string waitForKey(HeadlessPlatform& p) {
    for (;;) {
        // The deadline is a point on the clock, not a duration, hence the sum: one hour, 3,600,000
        // ms, from now. An event that comes sooner ends the wait.
        p.waitEvent(p.milliseconds() + 60 * 60 * 1000);
        Event e;
        while (p.takeEvent(e)) {
            if (e.kind == EventKind::Close) return "close";
            if (e.kind == EventKind::Characters) return e.bytes;
        }
    }
}

// Writes text in white from column 0, one cell per code page byte, so a double-byte character
// takes two cells.
void show(HeadlessPlatform& p, int row, std::u8string_view text) {
    std::vector<DisplayCell> cells;
    for (char b : cp932(text))
        cells.push_back({static_cast<std::uint8_t>(b), {255, 255, 255}});
    p.drawRun(row, 0, cells, {0, 0, 0});
}

TEST(HeadlessPlatform, ComposesWithTheRealFontInCellsOf8By16) {
    HeadlessPlatform p;
    EXPECT_EQ(p.cellSize().width, 8);
    EXPECT_EQ(p.cellSize().height, 16);
    p.clear({0, 128, 0});
    show(p, 3, u8"正解です");
    EXPECT_EQ(p.rowText(3), "正解です");
    EXPECT_TRUE(p.rowShows(3, "解で"));
    EXPECT_TRUE(p.screenShows("正解"));
    EXPECT_EQ(p.pixel(0, 0), (Rgb{0, 128, 0}));
    p.scrollUp();
    EXPECT_EQ(p.rowText(2), "正解です");
    EXPECT_EQ(p.rowText(3), "");
    p.clear({0, 0, 0});
    EXPECT_FALSE(p.screenShows("正解"));
}

TEST(HeadlessPlatform, TypedTextBecomesOneCharactersEventPerCharacter) {
    HeadlessPlatform p;
    // Four characters are typed but three give events; with the Home key that makes the four
    // expected below.
    p.typeText("Aあ\u00e9\r");  // é is not in the code page
    p.pressKey(Key::Home, true);
    const std::vector<Event> events = takeAll(p);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].bytes, "A");
    EXPECT_EQ(events[1].bytes, "\x82\xA0");
    EXPECT_EQ(events[2].bytes, "\r");
    EXPECT_EQ(events[3].kind, EventKind::KeyDown);
    EXPECT_EQ(events[3].key, Key::Home);
    EXPECT_TRUE(events[3].shift);
}

TEST(HeadlessPlatform, ATimedWaitLetsItsTimePassAtOnce) {
    HeadlessPlatform p;
    EXPECT_EQ(p.milliseconds(), 0u);
    EXPECT_FALSE(p.waitEvent(2000));
    // Read with now(), which gives the clock as it stands, while repeated milliseconds() calls
    // move it.
    EXPECT_EQ(p.now(), 2000u);
    EXPECT_FALSE(p.windowClosed());
    EXPECT_TRUE(takeAll(p).empty());  // a timed wait does not close the window
}

TEST(HeadlessPlatform, ScheduledEventsArriveAtTheirTime) {
    HeadlessPlatform p;
    // Pushed in reverse order, so delivery has to follow the times and not the order of the calls.
    p.pushAt(700, {EventKind::Characters, Key::Left, false, "b"});
    p.pushAt(300, {EventKind::Characters, Key::Left, false, "a"});
    EXPECT_FALSE(p.eventWaiting());
    EXPECT_TRUE(p.waitEvent(1000));
    // The wait stops at the event's time, 300, and not at its deadline of 1000.
    EXPECT_EQ(p.now(), 300u);
    EXPECT_EQ(waitForKey(p), "a");
    EXPECT_EQ(pollForKey(p), "b");  // polling for input jumps to the next one
    EXPECT_EQ(p.now(), 700u);
    EXPECT_EQ(pollForKey(p), "close");
}

TEST(HeadlessPlatform, ASpinWaitOnTheClockEnds) {
    HeadlessPlatform p;
    const std::uint32_t start = p.milliseconds();
    // The body is empty, so reading the clock must itself move it, or this would never end.
    while (p.milliseconds() - start < 2000) {
    }
    EXPECT_GE(p.now(), 2000u);
}

TEST(HeadlessPlatform, LocalTimeAdvancesWithTheClockAndWrapsAtMidnight) {
    HeadlessPlatform p;
    p.setLocalTime({9, 5, 3});
    TimeOfDay t = p.localTime();
    // Packs the time into one number to compare: 9:05:03 gives 90000 + 500 + 3 = 90503.
    EXPECT_EQ(t.hours * 10000 + t.minutes * 100 + t.seconds, 90503);
    // 2500 ms add two whole seconds; the half second does not show.
    p.waitEvent(p.now() + 2500);
    t = p.localTime();
    EXPECT_EQ(t.hours * 10000 + t.minutes * 100 + t.seconds, 90505);
    p.setLocalTime({23, 59, 59});
    p.advanceClock(2000);
    t = p.localTime();
    // Two seconds after 23:59:59 is 00:00:01, which packs to 1.
    EXPECT_EQ(t.hours * 10000 + t.minutes * 100 + t.seconds, 1);
}

TEST(HeadlessPlatform, WithNothingMoreToComeWaitingForInputClosesTheWindow) {
    for (auto wait : {pollForKey, waitForKey}) {
        HeadlessPlatform p;
        p.typeText("1");
        EXPECT_EQ(wait(p), "1");
        EXPECT_EQ(wait(p), "close");
        EXPECT_TRUE(p.windowClosed());
        EXPECT_FALSE(p.gaveUp());
    }
}

TEST(HeadlessPlatform, AScriptReactsToWhatTheScreenShows) {
    for (auto wait : {pollForKey, waitForKey}) {
        HeadlessPlatform p;
        int calls = 0;
        // The script returns true to be called again and false once it is finished.
        p.setScript([&](HeadlessPlatform& self) {
            ++calls;
            if (!self.rowShows(11, "HIT ANY KEY")) return true;
            self.typeText("1");
            return false;
        });
        EXPECT_FALSE(p.waitEvent(500));  // nothing shown yet: the script waits too
        show(p, 11, u8"HIT ANY KEY");
        EXPECT_EQ(wait(p), "1");
        EXPECT_EQ(wait(p), "close");  // the script is finished
        // At least one call came before the text was shown and one after it.
        EXPECT_GE(calls, 2);
        EXPECT_FALSE(p.gaveUp());
    }
}

TEST(HeadlessPlatform, AScriptThatNeverActsIsGivenUpOn) {
    for (auto wait : {pollForKey, waitForKey}) {
        HeadlessPlatform p;
        // A script that stays unfinished but adds no input would keep the wait going for ever;
        // gaveUp() tells this close from an ordinary one.
        p.setScript([](HeadlessPlatform&) { return true; });
        EXPECT_EQ(wait(p), "close");
        EXPECT_TRUE(p.gaveUp());
    }
}

TEST(HeadlessPlatform, ClosingTheWindowDeliversWhatIsQueuedFirst) {
    HeadlessPlatform p;
    p.typeText("ab");
    p.closeWindow();
    const std::vector<Event> events = takeAll(p);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].bytes, "b");
    EXPECT_EQ(events[2].kind, EventKind::Close);
    EXPECT_TRUE(p.windowClosed());
}

// A 16-bit mono wave file of `ms` milliseconds at 8000 Hz.
std::string writeWave(const std::string& name, std::uint32_t ms) {
    // A name of this run's own: other runs of the suite may share the folder.
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
    // 8 samples per millisecond of 2 bytes each: 500 ms give 8000 bytes.
    const std::uint32_t dataBytes = 8 * ms * 2;
    std::ofstream out(path, std::ios::binary);
    // Wave files store numbers with the low byte first, whatever the machine's own order.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v));
        out.put(static_cast<char>(v >> 8));
    };
    out << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 of remaining header plus the data, 8036
    // for 500 ms.
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16);
    // From here: PCM, one channel, 8000 samples and 16000 bytes a second, 2 bytes a sample frame,
    // 16 bits a sample.
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out << "data";
    u32(dataBytes);
    for (std::uint32_t i = 0; i < dataBytes; ++i)
        out.put(0);
    return path;
}

TEST(HeadlessPlatform, SoundsAdvanceTheClockByTheirLengthAndAreRecorded) {
    HeadlessPlatform p;
    const std::string path = writeWave("pekemaru-headless-test.wav", 500);
    const WaveLoad load = p.loadWave(path);
    ASSERT_TRUE(load.sound.has_value());
    EXPECT_EQ(load.sound->lengthMs, 500u);
    // The end lies past the sound and is cut to its length, so 500 - 100 = 400 ms pass.
    p.playToEnd(*load.sound, 100, 100000);
    EXPECT_EQ(p.now(), 400u);
    p.startSound(*load.sound, 0, 300);
    EXPECT_TRUE(p.soundPlaying());
    // As with the clock, asking has to move time on; the 300 ms part started at 400 ends at 700.
    while (p.soundPlaying()) {
    }
    EXPECT_GE(p.now(), 700u);
    ASSERT_EQ(p.soundsPlayed().size(), 2u);
    EXPECT_EQ(p.soundsPlayed()[0].name, path);
    EXPECT_TRUE(p.soundsPlayed()[0].waited);
    EXPECT_FALSE(p.soundsPlayed()[1].waited);
    EXPECT_EQ(p.loadWave(path + ".missing").problem, WaveProblem::FileMissing);
    std::remove(path.c_str());
}

TEST(HeadlessPlatform, RecordsCaretPresentsBeepsAndMessages) {
    HeadlessPlatform p;
    p.setCaret(true, 12, 5);
    p.present();
    p.beep();
    p.showMessage("title", "text");
    EXPECT_TRUE(p.caret().visible);
    // The caret takes its column before its row, unlike drawRun.
    EXPECT_EQ(p.caret().column, 12);
    EXPECT_EQ(p.caret().row, 5);
    EXPECT_EQ(p.presentCount(), 1u);
    EXPECT_EQ(p.beepCount(), 1);
    ASSERT_EQ(p.messages().size(), 1u);
    EXPECT_EQ(p.messages()[0].text, "text");
}

TEST(HeadlessPlatform, SavesTheDisplayAsPng) {
    HeadlessPlatform p;
    // A name of this run's own: other runs of the suite may share the folder.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("pekemaru-headless-test-" + std::to_string(getpid()) + ".png"))
                                 .string();
    // A colour whose three parts differ, so that parts given in the wrong order show.
    const Rgb orange{0xFF, 0x80, 0x10};
    p.clear(orange);
    ASSERT_TRUE(p.savePng(path));
    std::ifstream in(path, std::ios::binary);
    std::string head(24, '\0');
    in.read(head.data(), 24);
    EXPECT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Bytes 16 to 23 hold width and height, high byte first: 0x280 is 640 and 0x180 is 384. The
    // explicit length keeps the zero bytes in the string.
    EXPECT_EQ(head.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\x80", 8));  // 640 x 384
    // Read back, every pixel is the colour drawn.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    // Set between the two read calls: it decides both the buffer size, 3 bytes a pixel, and the
    // order of the parts.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0)
        << image.message;
    for (std::size_t at = 0; at < pixels.size(); at += 3) {
        ASSERT_EQ(pixels[at], orange.r) << at / 3;
        ASSERT_EQ(pixels[at + 1], orange.g) << at / 3;
        ASSERT_EQ(pixels[at + 2], orange.b) << at / 3;
    }
    std::remove(path.c_str());
    // The folder named here cannot exist, so saving must report failure.
    EXPECT_FALSE(p.savePng(path + "/no/such/dir.png"));
}

}  // namespace
}  // namespace pekemaru::platform

/*
 * Sends text commands to a media device and checks the result code, the returned text and the
 * calls that reach the platform. The fixture fills a working folder with wave files and puts a
 * device in a slot. Each command then goes through one helper, which reads the outcome back from
 * that slot. One test walks a table of command sequences; the others follow the recording
 * platform's manual clock, its list of plays and its stop count. Commands build on one another,
 * since an alias has to be opened before it can be played, queried or closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recording_platform.h"
#include "sound/media_device.h"
#include "sound/result_codes.h"
#include "support/wave_fixture.h"

namespace pekemaru {
namespace {

using testing::RecordingPlatform;
using testing::WorkingFolder;

// A working folder with a 250 ms wave under several names, and files that are not waves.
class MediaCommands : public ::testing::Test {
  protected:
    MediaCommands() {
        // 2000 frames at 8000 a second last 250 ms, the figure behind the "250" texts, the 251
        // that is out of range and the clock values in the tests below.
        const auto tone = testing::patternWave(8000, 1, 2000);
        testing::writeFile("tone.wav", tone);
        testing::writeFile("with blank.wav", tone);
        testing::writeFile("tone.mp3", tone);
        // Two names that differ only in case: asking for either one exactly finds it, while
        // "double.wav" matches both and is ambiguous. This needs a file system that tells case
        // apart.
        testing::writeFile("Double.wav", tone);
        testing::writeFile("DOUBLE.wav", tone);
        testing::writeFile("text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
        // A directory with a wave's extension, so that opening it has to fail on what it is and
        // not on its name.
        std::filesystem::create_directory("folder.wav");
        MediaDevice::create(&slot);
    }

    // Sends `command` and returns the result the device recorded.
    MediaResult send(const std::string& command) {
        // The slot must hold a device here, because the result is read through it right after the
        // command.
        MediaDevice::command(&slot, command, platform);
        return static_cast<MediaResult>(slot->lastResult);
    }
    // Refers to the text inside the slot's device, so it shows the latest command's text and has
    // to be read before the next send.
    const std::string& returned() const { return slot->returnText; }

    // Members are built before the constructor body runs, so the folder is in place when the waves
    // are written; being declared first, it is also the last to go.
    WorkingFolder folder;
    RecordingPlatform platform;
    MediaSlot slot;
};

// One command and its outcome. An Ok step without a text expects an empty one, which also shows
// that the text of an earlier failure does not linger.
struct Step {
    const char* command;
    MediaResult result;
    const char* text = "";  // what a success returns; a failure returns its result's text
};

// Steps run in order on one device, so a later step relies on the aliases that the earlier ones
// opened, closed or failed to open.
struct Case {
    const char* name;
    std::vector<Step> steps;
    bool audio = true;
};

TEST_F(MediaCommands, CommandsGiveTheirResultsAndLeaveTheAliasesAsExpected) {
    using R = MediaResult;
    // Some results depend on the order of checks. "open with blank.wav alias r" gives UnknownWord
    // although no file "with" exists, so the words are judged before the file is looked up.
    // Positions run from 0 to the length inclusive: from 250 is an empty span at the end of the
    // 250 ms wave and is accepted, while to 251 or a start after the end is OutOfRange.
    const std::vector<Case> cases = {
        {"the game's three commands",
         {{"open tone.wav alias wave1", R::Ok},
          {"play wave1 notify wait", R::Ok},
          {"close wave1", R::Ok},
          {"play wave1 notify wait", R::UnknownAlias}}},
        {"open twice under one alias keeps the first",
         {{"open tone.wav alias w", R::Ok},
          {"open \"with blank.wav\" alias W", R::AliasInUse},
          {"status w length", R::Ok, "250"}}},
        {"an alias that is not open",
         {{"play nothing wait", R::UnknownAlias},
          {"stop nothing", R::UnknownAlias},
          {"close nothing", R::UnknownAlias},
          {"status nothing mode", R::UnknownAlias}}},
        {"close all",
         {{"open tone.wav alias a", R::Ok},
          {"open tone.wav alias b", R::Ok},
          {"close all", R::Ok},
          {"close a", R::UnknownAlias},
          {"play b", R::UnknownAlias},
          {"close all", R::Ok}}},
        {"a quoted name with blanks",
         {{"open \"with blank.wav\" alias q", R::Ok},
          {"status q length", R::Ok, "250"},
          {"open with blank.wav alias r", R::UnknownWord},
          {"open \"with blank.wav alias r", R::UnclosedQuote}}},
        {"an empty command", {{"", R::EmptyCommand}, {" \t ", R::EmptyCommand}}},
        {"words in mixed case",
         {{"OPEN tone.wav ALIAS Wave1", R::Ok},
          {"Play WAVE1 Notify Wait", R::Ok},
          {"STATUS wave1 MODE", R::Ok, "stopped"},
          {"Close wave1", R::Ok}}},
        {"file names found ignoring case when no exact one exists",
         {{"open TONE.WAV alias a", R::Ok},
          {"open Double.wav alias b", R::Ok},
          {"open double.wav alias c", R::AmbiguousFile}}},
        {"a missing file silences the whole effect",
         {{"open o.wav alias wave1", R::FileMissing},
          {"play wave1 notify wait", R::UnknownAlias},
          {"close wave1", R::UnknownAlias}}},
        {"files that are no wave, and device types",
         {{"open text.wav alias w", R::NotWave},
          {"open folder.wav alias w", R::NotWave},
          {"open tone.mp3 alias w", R::UnknownExtension},
          {"open tone.wav type sequencer alias w", R::UnknownDeviceType},
          {"open tone.mp3 type WaveAudio alias w", R::Ok}}},
        {"no audio output",
         {{"open tone.wav alias wave1", R::NoAudioOutput},
          {"play wave1 notify wait", R::UnknownAlias}},
         false},
        {"the file name is the alias when none is given",
         {{"open tone.wav", R::Ok}, {"play TONE.WAV wait", R::Ok}, {"close tone.wav", R::Ok}}},
        {"words a command does not take",
         {{"open", R::MissingWord},
          {"open tone.wav alias", R::MissingWord},
          {"open tone.wav alias a alias b", R::RepeatedWord},
          {"open tone.wav alias all", R::ReservedAlias},
          {"open tone.wav alias w shareable", R::UnknownWord},
          {"rewind w", R::UnknownCommand},
          {"play", R::MissingWord},
          {"close", R::MissingWord}}},
        {"positions and status items",
         {{"open tone.wav alias w", R::Ok},
          {"play w from 100 to 200 wait", R::Ok},
          {"play w from 250 wait", R::Ok},
          {"play w from 200 to 100", R::OutOfRange},
          {"play w to 251", R::OutOfRange},
          {"play w from ten", R::BadNumber},
          {"play w from -1", R::BadNumber},
          {"play w from 99999999999", R::BadNumber},
          {"play w from", R::MissingWord},
          {"play w from 1 from 2", R::RepeatedWord},
          {"play w backwards", R::UnknownWord},
          {"status w", R::MissingWord},
          {"status w length mode", R::UnknownWord},
          {"status w position", R::UnknownWord}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creating a device in a filled slot raises an error, so each case makes one in an empty
        // slot and swaps it in. The previous case's device, with its aliases, ends up in this
        // local and goes at the end of the iteration.
        MediaSlot fresh;
        MediaDevice::create(&fresh);
        slot.swap(fresh);
        // The platform is shared by all cases, so the flag is set every time; otherwise the case
        // without audio would spoil those after it.
        platform.audioAvailable = c.audio;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.command);
            EXPECT_EQ(send(step.command), step.result);
            if (step.result == R::Ok) {
                EXPECT_EQ(returned(), step.text);
            } else {
                EXPECT_EQ(returned(), mediaResultText(step.result));
                // The comparison above would also hold if both texts were empty, so this makes
                // sure that each failure tested has a text.
                EXPECT_FALSE(returned().empty());
            }
        }
    }
}

TEST_F(MediaCommands, PlayWithWaitReturnsAfterTheSpanAndIsStoppedAgain) {
    ASSERT_EQ(send("open tone.wav alias w"), MediaResult::Ok);
    ASSERT_EQ(send("play w notify wait"), MediaResult::Ok);
    // A waiting play moves the clock by the span played: 0 + 250 for the whole wave, then 250 +
    // 100 for the part from 100 to 200.
    EXPECT_EQ(platform.now, 250u);
    ASSERT_EQ(send("play w from 100 to 200 wait"), MediaResult::Ok);
    EXPECT_EQ(platform.now, 350u);
    ASSERT_EQ(platform.plays.size(), 2u);
    EXPECT_TRUE(platform.plays[0].waited);
    EXPECT_EQ(platform.plays[0].fromMs, 0u);
    // With no positions in the command, the device passes the full span, 0 to the wave's length.
    EXPECT_EQ(platform.plays[0].toMs, 250u);
    EXPECT_EQ(platform.plays[1].fromMs, 100u);
    EXPECT_EQ(platform.plays[1].toMs, 200u);
    send("status w mode");
    EXPECT_EQ(returned(), "stopped");
}

TEST_F(MediaCommands, PlayWithoutWaitReportsPlayingUntilHeard) {
    ASSERT_EQ(send("open tone.wav alias a"), MediaResult::Ok);
    ASSERT_EQ(send("open tone.wav alias b"), MediaResult::Ok);
    ASSERT_EQ(send("play a"), MediaResult::Ok);
    EXPECT_EQ(platform.now, 0u);
    ASSERT_FALSE(platform.plays.back().waited);
    send("status a mode");
    EXPECT_EQ(returned(), "playing");
    // The play began at 0 and ends at 250, so 249 is the last millisecond at which it counts as
    // playing.
    platform.now = 249;
    send("status a mode");
    EXPECT_EQ(returned(), "playing");
    platform.now = 250;
    send("status a mode");
    EXPECT_EQ(returned(), "stopped");

    // One sound at a time: b takes over from a.
    send("play a");
    // Both plays start at 250 and would end at 500, and the platform only knows that some sound is
    // playing. The device therefore has to remember which alias it belongs to for a to read as
    // stopped.
    send("play b");
    send("status a mode");
    EXPECT_EQ(returned(), "stopped");
    send("status b mode");
    EXPECT_EQ(returned(), "playing");
}

TEST_F(MediaCommands, StopAndCloseSilenceTheAliasThatPlays) {
    struct Silencing {
        const char* command;
        int stops;  // stopSound calls it makes while "a" plays
    };
    // Only commands that touch the playing alias may reach stopSound; stopping or closing b
    // succeeds without cutting a off.
    for (const Silencing& c :
         {Silencing{"stop a", 1}, Silencing{"close a", 1}, Silencing{"close all", 1},
          Silencing{"stop b", 0}, Silencing{"close b", 0}}) {
        SCOPED_TRACE(c.command);
        // Clears the aliases of the previous round, which would make the opens below fail with
        // AliasInUse.
        send("close all");
        ASSERT_EQ(send("open tone.wav alias a"), MediaResult::Ok);
        ASSERT_EQ(send("open tone.wav alias b"), MediaResult::Ok);
        send("play a");
        // Reset after the set-up, so that only calls made by the command under test are counted.
        platform.stops = 0;
        EXPECT_EQ(send(c.command), MediaResult::Ok);
        EXPECT_EQ(platform.stops, c.stops);
        // Moves well past the 250 ms wave, so that an a left playing by "stop b" or "close b" has
        // ended before the next round.
        platform.now += 1000;
    }
}

}  // namespace
}  // namespace pekemaru

/*
 * Checks the life of a media device in its slot: creation, misuse, and where a command's text
 * ends. Commands are static calls that take the slot and a platform, and leave a result code and a
 * text in the device. Misuse of the slot raises an error instead, whereas a bad command only
 * records its result.
 */
#include "sound/media_device.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"
#include "recording_platform.h"
#include "sound/result_codes.h"
#include "support/raised.h"
#include "support/wave_fixture.h"

namespace pekemaru {
namespace {

using testing::raisedBy;
using testing::RecordingPlatform;

TEST(MediaDevice, CreateFillsTheSlotOnceAndTheFirstDeviceStaysUsable) {
    testing::WorkingFolder folder;
    testing::writeFile("tone.wav", testing::patternWave(8000, 1, 800));
    RecordingPlatform platform;
    MediaSlot slot;
    MediaDevice::create(&slot);
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->lastResult, 0u);
    EXPECT_EQ(slot->returnText, "");

    MediaDevice::command(&slot, "open tone.wav alias wave1", platform);
    // Leaves a result other than 0 behind, so that a device replaced by the second create would
    // show.
    MediaDevice::command(&slot, "bogus", platform);
    EXPECT_EQ(raisedBy([&] { MediaDevice::create(&slot); }), errc::deviceCreatedTwice);
    // The same device, with its outcome and its open alias.
    EXPECT_EQ(slot->lastResult, static_cast<std::uint32_t>(MediaResult::UnknownCommand));
    // The alias still answers: 800 frames at 8000 a second are 100 ms.
    MediaDevice::command(&slot, "status wave1 length", platform);
    EXPECT_EQ(slot->lastResult, 0u);
    EXPECT_EQ(slot->returnText, "100");
}

TEST(MediaDevice, MisuseRaisesBeforeAnythingIsCarriedOut) {
    RecordingPlatform platform;
    // A null slot and a slot without a device raise different errors, and neither the slot nor the
    // platform may change.
    MediaSlot empty;
    EXPECT_EQ(raisedBy([&] { MediaDevice::create(nullptr); }), errc::noDeviceSlot);
    EXPECT_EQ(raisedBy([&] { MediaDevice::command(nullptr, "open a.wav alias w", platform); }),
              errc::noDeviceSlot);
    EXPECT_EQ(raisedBy([&] { MediaDevice::command(&empty, "open a.wav alias w", platform); }),
              errc::objectMissing);
    EXPECT_FALSE(empty.has_value());
    EXPECT_TRUE(platform.loads.empty());
}

TEST(MediaDevice, TheCommandEndsAtAZeroByte) {
    testing::WorkingFolder folder;
    testing::writeFile("tone.wav", testing::patternWave(8000, 1, 800));
    RecordingPlatform platform;
    MediaSlot slot;
    MediaDevice::create(&slot);
    // The length is given because a string built from the literal alone would stop at the zero: 21
    // characters, the zero and 5 more make 27.
    MediaDevice::command(&slot, std::string("open tone.wav alias w\0 junk", 27), platform);
    EXPECT_EQ(slot->lastResult, 0u);
    // With the zero first, nothing is left of the command, so it counts as empty and the play
    // behind it is not carried out.
    MediaDevice::command(&slot, std::string("\0play w", 7), platform);
    EXPECT_EQ(slot->lastResult, static_cast<std::uint32_t>(MediaResult::EmptyCommand));
    EXPECT_TRUE(platform.plays.empty());
}

}  // namespace
}  // namespace pekemaru

/*
 * Guards access to the media device and records what its commands return. create must fill the
 * slot before command can use it; command then runs the device's interpreter and stores the reply.
 */
#include "sound/media_device.h"

#include <new>

#include "base/run_error.h"

namespace pekemaru {

namespace {

// The outcome is handed back through a buffer of 256 bytes, zero included.
constexpr std::size_t returnTextLimit = 255;

}  // namespace

void MediaDevice::create(MediaSlot* slot) {
    if (slot == nullptr) raise(errc::noDeviceSlot);
    if (slot->has_value()) raise(errc::deviceCreatedTwice);
    try {
        slot->emplace();
    } catch (const std::bad_alloc&) {
        raise(errc::noMemoryForObject);
    }
}

void MediaDevice::command(MediaSlot* slot, std::string_view text, platform::Platform& platform) {
    if (slot == nullptr) raise(errc::noDeviceSlot);
    if (!slot->has_value()) raise(errc::objectMissing);
    MediaDevice& device = **slot;
    try {
        // Without a zero byte find gives npos, and substr then takes the whole text.
        const std::string_view command = text.substr(0, text.find('\0'));
        // If memory runs out in here, lastResult and returnText keep the outcome of the command
        // before.
        MediaReply reply = device.interpreter_.execute(command, platform);
        device.lastResult = static_cast<std::uint32_t>(reply.result);
        if (reply.text.size() > returnTextLimit) reply.text.resize(returnTextLimit);
        device.returnText = std::move(reply.text);
    } catch (const std::bad_alloc&) {
        raise(errc::noMemoryForObject);
    }
}

}  // namespace pekemaru

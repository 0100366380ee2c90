#pragma once

#include <cstdint>

namespace pekemaru {

// A run-time error number. Services report every failure by raising one; raising
// never returns to the raiser (it throws, and the run control decides where it lands).
using ErrorNumber = std::uint16_t;

// The error numbers the system raises, named after their condition.
namespace errc {
inline constexpr ErrorNumber returnWithoutCall = 3;
inline constexpr ErrorNumber illegalArgument = 5;
inline constexpr ErrorNumber overflow = 6;
inline constexpr ErrorNumber outOfMemory = 7;
inline constexpr ErrorNumber subscriptOutOfRange = 9;
inline constexpr ErrorNumber arrayCreatedTwice = 10;
inline constexpr ErrorNumber divisionByZero = 11;
inline constexpr ErrorNumber textTooLong = 15;
inline constexpr ErrorNumber resumeWithoutHandler = 20;
inline constexpr ErrorNumber systemFailure = 27;
inline constexpr ErrorNumber tooManyCalls = 32;
inline constexpr ErrorNumber badChannelNumber = 50;
inline constexpr ErrorNumber badFileMode = 51;
inline constexpr ErrorNumber alreadyOpen = 52;
inline constexpr ErrorNumber deviceFailure = 53;
inline constexpr ErrorNumber readPastEnd = 54;
inline constexpr ErrorNumber badFileName = 55;
inline constexpr ErrorNumber channelNotOpen = 57;
inline constexpr ErrorNumber fileNotFound = 63;
inline constexpr ErrorNumber fileExists = 64;
inline constexpr ErrorNumber directoryFull = 65;
inline constexpr ErrorNumber tooManyFiles = 66;
inline constexpr ErrorNumber writeFailed = 67;
inline constexpr ErrorNumber unknownMedium = 71;
inline constexpr ErrorNumber driveNotReady = 72;
inline constexpr ErrorNumber writeProtected = 73;
inline constexpr ErrorNumber accessDenied = 75;
inline constexpr ErrorNumber arrayInHandler = 76;
inline constexpr ErrorNumber workAreaExhausted = 89;
inline constexpr ErrorNumber objectMissing = 1000;
inline constexpr ErrorNumber deviceCreatedTwice = 1001;
inline constexpr ErrorNumber wrongObjectKind = 1002;
inline constexpr ErrorNumber noDeviceSlot = 1003;
inline constexpr ErrorNumber noMemoryForObject = 1004;
}  // namespace errc

// What a raised error carries to the trap or to the report.
struct RunError {
    ErrorNumber number;
};

// Raises `number`. Returns only for 0, which means "no error".
void raiseError(ErrorNumber number);

// The same for callers that know the number is not 0: never returns.
[[noreturn]] void raise(ErrorNumber number);

// Raises 5 unless low <= value <= high. One helper for every range check.
template <typename T>
void requireRange(T value, T low, T high, ErrorNumber number = errc::illegalArgument) {
    if (value < low || value > high) raise(number);
}

}  // namespace pekemaru

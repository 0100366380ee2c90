#pragma once

#include <cstdint>
#include <string_view>

namespace pekemaru {

// What a media command came to. The device keeps the number in `lastResult` and, for a
// failure, the text in `returnText`; a failed command raises nothing, so these are never
// run-time error numbers.
enum class MediaResult : std::uint32_t {
    Ok = 0,
    EmptyCommand = 1,        // the command has no words
    UnknownCommand = 2,      // the first word is none of open, play, stop, close, status
    UnknownWord = 3,         // a word the command does not take
    RepeatedWord = 4,        // a word given twice (two aliases, two "from")
    MissingWord = 5,         // the file, the alias, a number or a status item is missing
    UnclosedQuote = 6,       // a quoted word has no closing quote
    BadNumber = 7,           // "from" or "to" is not a whole number of milliseconds
    OutOfRange = 8,          // "from" or "to" lies past the end, or "from" after "to"
    UnknownAlias = 9,        // no sound is open under that alias
    AliasInUse = 10,         // "open" with an alias that is already open
    ReservedAlias = 11,      // "all" names every alias at once and cannot be one
    UnknownDeviceType = 12,  // a "type" other than waveaudio
    UnknownExtension = 13,   // no "type" and a file name not ending in ".wav"
    FileMissing = 14,        // the file does not exist
    FileUnreadable = 15,     // the file exists but cannot be read
    NotWave = 16,            // the file is not a wave file this system can play
    NoAudioOutput = 17,      // there is no audio device to play on
    AmbiguousFile = 18,      // no file of the exact name, several that differ only in case
};

struct MediaResultEntry {
    MediaResult result;
    std::string_view text;
};

// The one table of results and their texts.
inline constexpr MediaResultEntry mediaResults[] = {
    {MediaResult::Ok, ""},
    {MediaResult::EmptyCommand, "empty command"},
    {MediaResult::UnknownCommand, "unknown command"},
    {MediaResult::UnknownWord, "unknown word in command"},
    {MediaResult::RepeatedWord, "word given twice"},
    {MediaResult::MissingWord, "word missing in command"},
    {MediaResult::UnclosedQuote, "quote not closed"},
    {MediaResult::BadNumber, "not a whole number"},
    {MediaResult::OutOfRange, "position out of range"},
    {MediaResult::UnknownAlias, "alias not open"},
    {MediaResult::AliasInUse, "alias already in use"},
    {MediaResult::ReservedAlias, "alias not allowed"},
    {MediaResult::UnknownDeviceType, "device type not supported"},
    {MediaResult::UnknownExtension, "device type unknown for this file name"},
    {MediaResult::FileMissing, "file not found"},
    {MediaResult::FileUnreadable, "file cannot be read"},
    {MediaResult::NotWave, "not a wave file"},
    {MediaResult::NoAudioOutput, "no audio output"},
    {MediaResult::AmbiguousFile, "file name matches several files"},
};

constexpr std::string_view mediaResultText(MediaResult result) {
    for (const MediaResultEntry& entry : mediaResults) {
        if (entry.result == result) return entry.text;
    }
    return "unknown result";
}

}  // namespace pekemaru

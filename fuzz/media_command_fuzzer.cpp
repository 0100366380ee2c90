// Sends arbitrary media commands, one per line of the input, to a media device on the
// headless backend in a folder of a few wave files and files that are not waves. A failed
// command is only recorded, so nothing may raise; the recorded outcome is a known result
// with its text; the same commands on a fresh device give the same outcomes; and the
// aliases the commands leave open are exactly those that answer "status", each with the
// length of a file of the folder, until "close all" closes every one of them.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/headless/backend.h"
#include "sound/command_words.h"
#include "sound/media_device.h"
#include "sound/result_codes.h"

namespace {

using namespace pekemaru;
using fuzzing::check;

constexpr const char* fuzzer = "media_command_fuzzer";
constexpr std::size_t maxCommands = 24;

platform::HeadlessPlatform* headless = nullptr;

// A 16-bit mono wave of `frames` frames at 8 kHz.
std::string waveFile(std::uint32_t frames) {
    std::string out;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
    };
    out += "RIFF";
    put(36 + frames * 2, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);      // PCM
    put(1, 2);      // one channel
    put(8000, 4);   // frames per second
    put(16000, 4);  // bytes per second
    put(2, 2);      // bytes per frame
    put(16, 2);     // bits per sample
    out += "data";
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i)
        put(1000 + i % 3000, 2);
    return out;
}

// The lengths in milliseconds of the waves in the folder.
const std::set<std::string> waveLengths = {"250", "1000", "0"};

struct Outcome {
    std::uint32_t result;
    std::string text;
    // Whether a sound still plays depends on the clock, which the earlier commands moved.
    bool operator==(const Outcome& other) const {
        const auto mode = [](const std::string& t) { return t == "playing" || t == "stopped"; };
        return result == other.result && (text == other.text || (mode(text) && mode(other.text)));
    }
};

Outcome send(MediaSlot& slot, std::string_view command) {
    MediaDevice::command(&slot, command, *headless);
    const std::uint32_t result = slot->lastResult;
    check(result <= static_cast<std::uint32_t>(MediaResult::AmbiguousFile), fuzzer,
          "an unknown result");
    check(slot->returnText.size() <= 255, fuzzer, "a return text over 255 bytes");
    if (result != 0) {
        check(slot->returnText == mediaResultText(static_cast<MediaResult>(result)), fuzzer,
              "a failure without its text");
    }
    return {result, slot->returnText};
}

std::vector<Outcome> runAll(MediaSlot& slot, const std::vector<std::string_view>& commands) {
    std::vector<Outcome> outcomes;
    for (const std::string_view command : commands)
        outcomes.push_back(send(slot, command));
    return outcomes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterScratchDirectory();
    fuzzing::writeBytes("tone.wav", waveFile(2000));
    fuzzing::writeBytes("with blank.wav", waveFile(8000));
    fuzzing::writeBytes("Double.wav", waveFile(2000));
    fuzzing::writeBytes("DOUBLE.wav", waveFile(8000));
    fuzzing::writeBytes("short.wav", waveFile(3));
    fuzzing::writeBytes("tone.mp3", waveFile(2000));
    fuzzing::writeBytes("text.wav", "hello\r\n");
    fuzzing::writeBytes("empty.wav", "");
    std::filesystem::create_directory("folder.wav");
    static platform::HeadlessPlatform platform;
    headless = &platform;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A name with a slash could reach files outside the folder (a FIFO would block).
    if (input.find('/') != std::string_view::npos) return 0;
    std::vector<std::string_view> commands;
    for (std::size_t at = 0; at <= input.size() && commands.size() < maxCommands;) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        commands.push_back(input.substr(at, end - at));
        at = end + 1;
    }

    MediaSlot first;
    MediaDevice::create(&first);
    const std::vector<Outcome> outcomes = runAll(first, commands);
    MediaSlot second;
    MediaDevice::create(&second);
    check(runAll(second, commands) == outcomes, fuzzer, "a fresh device answers differently");

    // Every word of the commands, as an alias: open ones answer with their length, and a
    // close of one closes it and nothing else.
    std::set<std::string> words;
    for (const std::string_view command : commands) {
        if (auto split = splitCommandWords(command.substr(0, command.find('\0')))) {
            for (std::string& word : *split)
                if (word.find('"') == std::string::npos) words.insert(foldCase(word));
        }
    }
    std::set<std::string> open;
    for (const std::string& word : words) {
        const std::string quoted = "\"" + word + "\"";
        const Outcome status = send(first, "status " + quoted + " length");
        if (status.result == 0) {
            check(waveLengths.contains(status.text), fuzzer, "a length of no file");
            check(word != "all", fuzzer, "an alias named all");
            open.insert(word);
        } else {
            check(status.result == static_cast<std::uint32_t>(MediaResult::UnknownAlias) ||
                      word.empty(),
                  fuzzer, "status of an alias fails otherwise");
        }
    }
    if (!open.empty()) {
        const std::string closed = *open.begin();
        check(send(first, "close \"" + closed + "\"").result == 0, fuzzer, "close fails");
        for (const std::string& word : open) {
            const bool stillOpen = send(first, "status \"" + word + "\" mode").result == 0;
            check(stillOpen == (word != closed), fuzzer, "close touched another alias");
        }
    }
    check(send(first, "close all").result == 0, fuzzer, "close all fails");
    for (const std::string& word : open)
        check(send(first, "status \"" + word + "\" length").result != 0, fuzzer,
              "an alias open after close all");
    send(second, "close all");
    return 0;
}

/*
 * Carries out media commands on wave sounds. execute splits the text and hands the words after the
 * verb to one handler, which reads its options, checks the folded alias against aliases_ and then
 * calls the platform; command errors come back as a MediaReply. The handlers share aliases_, which
 * holds the loaded sounds, and playing_, the key of the sound last started without waiting. status
 * and stopIfPlaying compare playing_ with the alias they are asked about.
 */
#include "sound/command_interpreter.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>

#include "base/run_error.h"
#include "files/name_resolution.h"
#include "sound/command_words.h"

namespace pekemaru {

namespace {

MediaReply failure(MediaResult result) {
    return {result, std::string(mediaResultText(result))};
}

// The keywords after a command's first two words, each once: `valued` ones take the word
// after them as their value, `bare` ones stand alone. "notify" and "wait" are always bare.
struct Options {
    std::map<std::string, std::string> values;
    std::set<std::string> present;

    bool has(const std::string& keyword) const { return present.contains(keyword); }
    const std::string* value(const std::string& keyword) const {
        const auto found = values.find(keyword);
        return found == values.end() ? nullptr : &found->second;
    }
};

// Walks the words once. Keywords are folded before they are compared, but values are stored as
// written, so callers fold them where case must not matter. The words "FROM 100 wait" give
// values["from"] = "100" and put "from" and "wait" into present. After a failure options may be
// partly filled, so callers return without using it.
MediaResult readOptions(std::span<const std::string> words,
                        std::initializer_list<std::string_view> valued,
                        std::initializer_list<std::string_view> bare, Options& options) {
    const auto among = [](std::initializer_list<std::string_view> list, const std::string& w) {
        return w == "notify" || w == "wait" || std::find(list.begin(), list.end(), w) != list.end();
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string keyword = foldCase(words[i]);
        const bool takesValue = std::find(valued.begin(), valued.end(), keyword) != valued.end();
        if (!takesValue && !among(bare, keyword)) return MediaResult::UnknownWord;
        if (!options.present.insert(keyword).second) return MediaResult::RepeatedWord;
        if (takesValue) {
            // The next word is taken as the value whatever it is: in "from wait", "wait" is the
            // value of "from" and not an option.
            if (++i == words.size()) return MediaResult::MissingWord;
            options.values[keyword] = words[i];
        }
    }
    return MediaResult::Ok;
}

// Without a "type", the device type comes from the file name's extension.
bool namesWaveFile(std::string_view file) {
    // Only the part after the last slash counts, so a dot in a folder name is not taken for an
    // extension: "a.wav/b" has none.
    const std::size_t slash = file.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && foldCase(name.substr(dot + 1)) == "wav";
}

MediaResult resultOf(platform::WaveProblem problem) {
    switch (problem) {
        case platform::WaveProblem::None:
            return MediaResult::Ok;
        case platform::WaveProblem::NoAudioOutput:
            return MediaResult::NoAudioOutput;
        case platform::WaveProblem::FileMissing:
            return MediaResult::FileMissing;
        case platform::WaveProblem::FileUnreadable:
            return MediaResult::FileUnreadable;
        case platform::WaveProblem::NotWave:
            return MediaResult::NotWave;
    }
    // Without a default label the compiler can warn about an enumerator left out above; this
    // return covers a value that is none of them.
    return MediaResult::NotWave;
}

}  // namespace

MediaReply CommandInterpreter::execute(std::string_view command, platform::Platform& platform) {
    const std::optional<std::vector<std::string>> words = splitCommandWords(command);
    if (!words) return failure(MediaResult::UnclosedQuote);
    if (words->empty()) return failure(MediaResult::EmptyCommand);
    const std::string verb = foldCase(words->front());
    // A view into words, which therefore has to outlive the handler's call.
    const Words rest = Words(*words).subspan(1);
    if (verb == "open") return open(rest, platform);
    if (verb == "play") return play(rest, platform);
    if (verb == "stop") return stop(rest, platform);
    if (verb == "close") return close(rest, platform);
    if (verb == "status") return status(rest, platform);
    return failure(MediaResult::UnknownCommand);
}

MediaReply CommandInterpreter::open(Words words, platform::Platform& platform) {
    if (words.empty()) return failure(MediaResult::MissingWord);
    const std::string& file = words.front();
    Options options;
    const MediaResult read = readOptions(words.subspan(1), {"type", "alias"}, {}, options);
    if (read != MediaResult::Ok) return failure(read);

    const std::string* alias = options.value("alias");
    // Without an alias the folded file name is the key, so later commands must repeat the name as
    // it was given to open, apart from case.
    const std::string key = foldCase(alias != nullptr ? *alias : file);
    // A quoted empty word can make the key empty, but an empty playing_ means that no sound is
    // current. "all" is refused because close gives it its own meaning.
    if (key.empty() || key == "all") return failure(MediaResult::ReservedAlias);
    if (aliases_.contains(key)) return failure(MediaResult::AliasInUse);
    if (const std::string* type = options.value("type")) {
        if (foldCase(*type) != "waveaudio") return failure(MediaResult::UnknownDeviceType);
    } else if (!namesWaveFile(file)) {
        return failure(MediaResult::UnknownExtension);
    }

    // File names follow the rule of the file channels: without a file of the exact name,
    // the one whose name differs only in the case of its letters.
    std::string path;
    // An error raised by name resolution is turned into an ordinary reply here, so it does not
    // leave the interpreter as an exception.
    try {
        path = resolveName(file).path;
    } catch (const RunError&) {
        return failure(MediaResult::AmbiguousFile);
    }
    platform::WaveLoad load = platform.loadWave(path);
    // A load with neither a sound nor a problem counts as NotWave, since resultOf(None) would
    // report Ok although nothing was opened.
    if (!load.sound) {
        return failure(load.problem == platform::WaveProblem::None ? MediaResult::NotWave
                                                                   : resultOf(load.problem));
    }
    // The alias is entered last, so a failed open leaves aliases_ as it was and the name free for
    // another try.
    aliases_.emplace(key, std::move(*load.sound));
    return {};
}

MediaReply CommandInterpreter::play(Words words, platform::Platform& platform) {
    if (words.empty()) return failure(MediaResult::MissingWord);
    Options options;
    const MediaResult read = readOptions(words.subspan(1), {"from", "to"}, {}, options);
    if (read != MediaResult::Ok) return failure(read);
    const std::string key = foldCase(words.front());
    const auto found = aliases_.find(key);
    if (found == aliases_.end()) return failure(MediaResult::UnknownAlias);
    const platform::Sound& sound = found->second;

    std::uint32_t from = 0;
    std::uint32_t to = sound.lengthMs;
    // Both ends go through the same parsing, and one that is not given keeps its default: for a
    // sound of 2000 ms, "from 500" plays 500 to 2000.
    for (auto [keyword, position] : {std::pair{"from", &from}, std::pair{"to", &to}}) {
        if (const std::string* text = options.value(keyword)) {
            const std::optional<std::uint32_t> ms = parseMilliseconds(*text);
            if (!ms) return failure(MediaResult::BadNumber);
            *position = *ms;
        }
    }
    // Checked after the defaults are in place. With a length of 2000, "to 2000" and "from 700 to
    // 700" pass, while "to 2001" and "from 800 to 700" fail.
    if (from > sound.lengthMs || to > sound.lengthMs || from > to) {
        return failure(MediaResult::OutOfRange);
    }

    // Once playToEnd returns the sound is over, so playing_ stays empty and a later stop or close
    // has nothing to cut off.
    if (options.has("wait")) {
        playing_.clear();
        platform.playToEnd(sound, from, to);
    } else {
        playing_ = key;
        platform.startSound(sound, from, to);
    }
    return {};
}

MediaReply CommandInterpreter::stop(Words words, platform::Platform& platform) {
    if (words.empty()) return failure(MediaResult::MissingWord);
    Options options;
    const MediaResult read = readOptions(words.subspan(1), {}, {}, options);
    if (read != MediaResult::Ok) return failure(read);
    const std::string key = foldCase(words.front());
    if (!aliases_.contains(key)) return failure(MediaResult::UnknownAlias);
    // An open sound that is not the current one needs no action, and the command still succeeds.
    stopIfPlaying(key, platform);
    return {};
}

MediaReply CommandInterpreter::close(Words words, platform::Platform& platform) {
    if (words.empty()) return failure(MediaResult::MissingWord);
    Options options;
    const MediaResult read = readOptions(words.subspan(1), {}, {}, options);
    if (read != MediaResult::Ok) return failure(read);
    const std::string key = foldCase(words.front());
    // Handled before the alias lookup, as "all" is never a key. It succeeds even with nothing
    // open.
    if (key == "all") {
        if (!playing_.empty()) stopIfPlaying(playing_, platform);
        aliases_.clear();
        return {};
    }
    const auto found = aliases_.find(key);
    if (found == aliases_.end()) return failure(MediaResult::UnknownAlias);
    // The sound is stopped before its entry goes, so it does not play on without an alias to stop
    // it by.
    stopIfPlaying(key, platform);
    aliases_.erase(found);
    return {};
}

MediaReply CommandInterpreter::status(Words words, platform::Platform& platform) {
    if (words.empty()) return failure(MediaResult::MissingWord);
    Options options;
    const MediaResult read = readOptions(words.subspan(1), {}, {"length", "mode"}, options);
    if (read != MediaResult::Ok) return failure(read);
    const std::string key = foldCase(words.front());
    const auto found = aliases_.find(key);
    if (found == aliases_.end()) return failure(MediaResult::UnknownAlias);
    const bool length = options.has("length");
    const bool mode = options.has("mode");
    // Equal flags mean that both items or neither were given: both give UnknownWord, neither gives
    // MissingWord.
    if (length == mode) {
        return failure(length ? MediaResult::UnknownWord : MediaResult::MissingWord);
    }
    if (length) return {MediaResult::Ok, std::to_string(found->second.lengthMs)};
    // playing_ keeps its key when a sound runs out by itself, so the platform must also say
    // whether anything still sounds.
    const bool playing = playing_ == key && platform.soundPlaying();
    return {MediaResult::Ok, playing ? "playing" : "stopped"};
}

// close passes playing_ itself for "all", so alias must not be read after the clear below.
void CommandInterpreter::stopIfPlaying(const std::string& alias, platform::Platform& platform) {
    if (playing_ != alias) return;
    platform.stopSound();
    playing_.clear();
}

}  // namespace pekemaru

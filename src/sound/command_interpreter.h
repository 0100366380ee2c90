#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "sound/result_codes.h"

namespace pekemaru {

// What one command returns: its result and its text (a number or a mode for "status",
// the result's text for a failure, else empty).
struct MediaReply {
    MediaResult result = MediaResult::Ok;
    std::string text;
};

// Our interpreter of the media command language, for wave sounds. Words are separated by
// blanks and compared without regard to case (file names keep theirs); a file name in
// double quotes may contain blanks. Positions and lengths are in milliseconds.
//
//   open FILE [type waveaudio] [alias NAME]  opens FILE (relative to the working directory,
//                                     found as the file channels find names) under NAME,
//                                     or under FILE itself without an alias; without a
//                                     type the name must end in ".wav"
//   play NAME [from MS] [to MS]       plays from MS (default: the start, every time) to MS
//                                     (default: the end); with "wait" it returns when the
//                                     sound has been heard, else at once
//   stop NAME                         stops NAME if it plays
//   close NAME | close all            stops and closes NAME, or every open alias
//   status NAME length | mode         the length, or "playing" / "stopped"
//
// Every command also takes "notify" and "wait"; "notify" asks for a completion notice,
// which nothing in the system reads, so none is sent. One sound plays at a time:
// playing one stops the one before.
class CommandInterpreter {
  public:
    MediaReply execute(std::string_view command, platform::Platform& platform);

  private:
    using Words = std::span<const std::string>;
    MediaReply open(Words words, platform::Platform& platform);
    MediaReply play(Words words, platform::Platform& platform);
    MediaReply stop(Words words, platform::Platform& platform);
    MediaReply close(Words words, platform::Platform& platform);
    MediaReply status(Words words, platform::Platform& platform);
    void stopIfPlaying(const std::string& alias, platform::Platform& platform);

    std::map<std::string, platform::Sound> aliases_;  // by the alias folded to lower case
    std::string playing_;  // the alias of the sound started last without "wait"
};

}  // namespace pekemaru

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "files/file_table.h"

namespace pekemaru {

// Something the player is told on standard error once the program has given the display
// back: why the game stopped, or why a question set could not be loaded, and the file
// that was the cause when a file was. The text is English and the message id of its
// translation; `arguments` go in for its "%1$s", "%2$s", ... when it is told.
struct RunNote {
    RunNote() = default;
    RunNote(std::string text_, std::optional<FailedOpen> file_ = {},
            std::vector<std::string> arguments_ = {})
        : text(std::move(text_)), file(std::move(file_)), arguments(std::move(arguments_)) {}

    std::string text;                    // code page 932
    std::optional<FailedOpen> file;      // the file it is about
    std::vector<std::string> arguments;  // code page 932
    friend bool operator==(const RunNote&, const RunNote&) = default;
};

// The note of a run that had no audio output, told once while that stays so.
inline constexpr std::string_view noAudioNote =
    "the game was silent: no audio output could be opened";

// The notes of one run, in the order they arose; a note already there is not repeated.
class RunNotes {
  public:
    void add(RunNote note);
    const std::vector<RunNote>& all() const { return notes_; }
    bool empty() const { return notes_.empty(); }

  private:
    std::vector<RunNote> notes_;
};

// The note that `what` (a text whose arguments are `whatArguments`) happened through error
// `number` raised at `line`, with the catalogue's `explanation` of it: "WHAT (error N at
// line L, EXPLANATION)". It names the file when the last open failed with that error.
RunNote errorNote(std::string_view what, const FileTable& files, ErrorNumber number,
                  std::uint16_t line, std::string_view explanation = {},
                  std::vector<std::string> whatArguments = {});

// What a failed open says of its file, in plain words: "was not found", ...
std::string fileProblemWords(ErrorNumber error);

}  // namespace pekemaru

/*
 * Builds and collects the messages the player is told after a run. errorNote turns a run-time
 * error into text with numbered placeholders and the values that fill them, RunNotes::add keeps
 * finished notes in order of arrival, and fileProblemWords words the error of a failed open as a
 * phrase with the file as its subject.
 */
#include "runtime/run_notes.h"

#include <algorithm>

namespace pekemaru {

void RunNotes::add(RunNote note) {
    // A linear search with RunNote's defaulted ==: text, file and arguments must all match before
    // a note counts as a repeat.
    if (std::find(notes_.begin(), notes_.end(), note) == notes_.end())
        notes_.push_back(std::move(note));
}

RunNote errorNote(std::string_view what, const FileTable& files, ErrorNumber number,
                  std::uint16_t line, std::string_view explanation,
                  std::vector<std::string> whatArguments) {
    RunNote note;
    note.arguments = std::move(whatArguments);
    // Stores the value and returns its placeholder. Numbering goes on after the caller's
    // whatArguments: with one of those present, the error number becomes "%2$s" and the line
    // "%3$s".
    const auto argument = [&](std::string value) {
        note.arguments.push_back(std::move(value));
        return "%" + std::to_string(note.arguments.size()) + "$s";
    };
    // One argument after the other: their numbers follow the order they are added in.
    note.text = std::string(what) + " (error " + argument(std::to_string(number));
    note.text += " at line " + argument(std::to_string(line));
    if (!explanation.empty()) note.text += ", " + argument(std::string(explanation));
    note.text += ")";
    const std::optional<FailedOpen>& failed = files.lastFailedOpen();
    // The last failed open may belong to an earlier, unrelated error, so its file is attached only
    // when the error numbers agree.
    if (failed && failed->error == number) note.file = failed;
    return note;
}

std::string fileProblemWords(ErrorNumber error) {
    switch (error) {
        case errc::fileNotFound:
            return "was not found";
        case errc::accessDenied:
            return "cannot be opened: permission denied, or another program holds it";
        case errc::fileExists:
            return "already exists";
        case errc::badFileName:
            return "is not a usable file name, or several files differ from it only in case";
        case errc::alreadyOpen:
            return "is already open";
        case errc::deviceFailure:
            return "cannot be read (the device failed)";
        case errc::tooManyFiles:
            return "cannot be opened: too many open files";
        case errc::directoryFull:
            return "cannot be created: no room left in the folder";
        case errc::writeProtected:
            return "cannot be written: the medium is write-protected";
        default:
            return "cannot be opened (error " + std::to_string(error) + ")";
    }
}

}  // namespace pekemaru

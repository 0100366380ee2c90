#pragma once

#include <filesystem>
#include <string>

// Copying a file into a folder so that the copy appears whole or not at all.
namespace pekemaru::launch {

struct CopyOutcome {
    enum Result { Copied, AlreadyThere, Failed };
    Result result = Failed;
    std::string reason;  // for Failed: the system's reason, in plain words
};

// Copies `source` into `folder` under its own name: the bytes go to a new temporary file
// there (created exclusively, never through a symbolic link), are flushed, and the file
// then takes the name, unless an entry of that name appeared meanwhile (AlreadyThere:
// nothing is replaced). A failure leaves no temporary file behind.
CopyOutcome copyInto(const std::filesystem::path& source, const std::filesystem::path& folder);

// Removes the temporary files of copies whose process has ended without finishing them
// (killed, or the machine stopped).
void removeAbandonedCopies(const std::filesystem::path& folder);

}  // namespace pekemaru::launch

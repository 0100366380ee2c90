#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pekemaru::set_tool {

// Writes a group of files of one folder as a whole: every file first goes to a temporary
// folder inside that folder and to the disk; only then are they renamed into place. If any
// step fails, the temporary files go and every target keeps what it held before.
class FileGroupWriter {
  public:
    struct File {
        std::string name;  // the name in the folder (file-system bytes)
        std::string bytes;
    };

    FileGroupWriter(std::string folder, std::vector<File> files);
    ~FileGroupWriter();  // removes the temporary folder and what is left in it
    FileGroupWriter(const FileGroupWriter&) = delete;
    FileGroupWriter& operator=(const FileGroupWriter&) = delete;

    // Writes and flushes the files in the temporary folder; false (with error()) on failure.
    bool prepare();
    // Where the prepared files are, to look at them before they are committed.
    const std::string& temporaryFolder() const { return temporary_; }
    // Renames every file into place, an existing file of the same name or a case variant
    // of it being replaced; on a failure the files renamed so far get their old contents
    // back and false is returned (with error()).
    bool commit();

    const std::string& error() const { return error_; }

  private:
    void fail(const std::string& name);
    void removeTemporary();

    std::string folder_;
    std::vector<File> files_;
    std::string temporary_;
    std::string error_;
};

// Whether a file of this name exists, the case of its letters aside (as the game finds it).
bool existsAsGameFinds(std::string_view name);

}  // namespace pekemaru::set_tool

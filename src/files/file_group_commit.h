#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pekemaru {

// Replaces a group of files of one folder as a whole, so that after any interruption (a
// kill included) the folder holds either every old file or every new one.
//
// The new files are written and flushed in a work folder inside the folder
// (".pekemaru-set-XXXXXX"), next to a second name (a hard link) for each old file. Then an
// intent naming every rename is written and flushed; only then are the files renamed into
// place one by one, and the intent is removed. A program that finds an intent left by one
// that was interrupted finishes the renames (finishInterruptedCommits); a work folder
// without an intent was interrupted before the first rename and is only removed.
//
// Both run only while the folder's FolderLock is held, so no live commit is ever finished
// or removed by another program. Where the folder cannot be locked (some network file
// systems), the work folder's owner file tells whether the program that made it has ended.
class FileGroupCommit {
  public:
    struct File {
        std::string name;  // the name in the folder (file-system bytes)
        std::string bytes;
    };

    FileGroupCommit(std::string folder, std::vector<File> files);
    ~FileGroupCommit();  // removes the work folder unless an intent in it must be finished
    FileGroupCommit(const FileGroupCommit&) = delete;
    FileGroupCommit& operator=(const FileGroupCommit&) = delete;

    // Writes and flushes the new files in the work folder; false (with error()) on failure.
    bool prepare();
    // Where the prepared files are, under their names, to look at them before the commit.
    const std::string& preparedFolder() const { return prepared_; }
    // Renames every file into place, an existing file of the same name or a case variant
    // of it being replaced. On a failure the files renamed so far get their old contents
    // back and false is returned (with error()).
    bool commit();

    const std::string& error() const { return error_; }

  private:
    void fail(const std::string& name);
    void removeWorkFolder();

    std::string folder_;
    std::vector<File> files_;
    std::string work_;
    std::string prepared_;
    std::string error_;
    bool keepWork_ = false;
};

// Finishes the commits in `folder` that an interrupted program left (every file of the
// group then new, or every file old again when the commit had been failing), and removes
// the work folders of ended commits. Only while the folder's FolderLock is held; when the
// lock is not `exclusive` (FolderLock::exclusive), only the commits of programs known to
// have ended are touched. False when an interrupted commit could not be finished (the
// folder not writable): its files may then be a mix of old and new until a program that
// can write the folder finishes it. A work folder that is not the running user's own, or
// that another user may write (its intent too), is never followed nor removed: its path
// is added to `leftAlone` for the caller to tell.
bool finishInterruptedCommits(const std::string& folder, bool exclusive,
                              std::vector<std::string>* leftAlone = nullptr);

// Whether `name` is a commit's work folder.
bool isCommitWorkFolder(std::string_view name);

}  // namespace pekemaru

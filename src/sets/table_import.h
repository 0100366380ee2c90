#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sets/findings.h"
#include "sets/set_check.h"
#include "sets/set_writer.h"
#include "sets/table_reader.h"

// A table made into a set: its rows converted to the eight files the game reads, every
// problem of the table and of the set it makes told by row and column, and the files
// written as a whole.
namespace pekemaru::sets {

class Importer;

// A question as the set will hold it: the table's row and the seven texts in code page 932.
struct PreviewRow {
    int row = 0;
    SetRow texts;
};

class TableImport {
  public:
    // `tableName` (UTF-8) names the table in the findings; `ask` is the count to write
    // (0: the number of rows).
    TableImport(std::string tableName, int ask);
    ~TableImport();
    TableImport(const TableImport&) = delete;
    TableImport& operator=(const TableImport&) = delete;

    // Reads the table's rows. False when there is nothing to read (the file could not be
    // read, is too large or no file, or is in UTF-16 or UTF-32), as told in the findings.
    bool read(const TableFile& file);
    // Checks the set the rows make as the game will load it; its problems are placed at the
    // table's rows and columns. `setName` names the set where the check itself fails.
    void check(const std::string& setName);

    Findings& findings();
    // The eight files' bytes, in the order of setFileNames.
    std::vector<std::string> files() const;
    int questions() const;
    // The questions as converted, for showing them before the import.
    std::vector<PreviewRow> preview() const;

  private:
    std::string tableName_;
    std::unique_ptr<Importer> importer_;
};

// Whether any of a set's eight files is there, as the game finds files.
bool setExists(const std::string& name);

enum class WriteOutcome {
    Written,
    Exists,      // a set of the name is there and was not to be replaced
    Busy,        // the folder's lock was held (Wait::Not)
    Unfinished,  // an interrupted commit in the folder could not be finished
    Failed,      // see `error`
};
struct SetWrite {
    WriteOutcome outcome = WriteOutcome::Failed;
    std::string error;
};

// Writes set `name` (file-system bytes, with its folder: "FOLDER/QUIZ") as a whole from the
// eight files' bytes, through the folder's file group commit under its lock, with
// FILENAME.DAT naming it too when `makeCurrent`. An existing set (or a case variant of it)
// is replaced only when `replace`. Work folders left alone are warned of in `findings`.
SetWrite writeSet(const std::string& name, const std::vector<std::string>& files, bool replace,
                  bool makeCurrent, FolderGuard::Wait wait, Findings& findings);

}  // namespace pekemaru::sets

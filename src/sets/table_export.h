#pragma once

#include <array>
#include <string>

#include "sets/findings.h"
#include "sets/set_check.h"

namespace pekemaru::sets {

// Whether the check left the set's texts known (no file in another encoding or with LF
// line ends), so that a table of them is the set.
bool textsKnown(const Findings& findings);

// The set as a CSV table for a spreadsheet: UTF-8 with a byte-order mark, CR LF, every cell
// quoted, the row of `headings` first. Importing it gives the same eight files back for
// every set import makes; where it would not (a character with two codes, a count other
// than the rows), a warning goes to `findings`, placed in the table `tableName`.
std::string exportTable(const LoadedSet& set, const std::array<std::string, rowColumns>& headings,
                        const std::string& tableName, Findings& findings);

}  // namespace pekemaru::sets

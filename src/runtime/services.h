#pragma once

#include "console/console.h"
#include "platform/platform.h"
#include "runtime/run_control.h"
#include "runtime/run_notes.h"

namespace pekemaru {

class FileTable;
class ListingTable;
class Random;

// The services program start hands to the game: one of each for the whole run.
struct Services {
    platform::Platform& platform;
    Console& console;
    FileTable& files;
    ListingTable& listings;
    Random& random;
    RunControl& run;
    RunNotes& notes;  // told on standard error when the program has ended
};

}  // namespace pekemaru

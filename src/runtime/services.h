#pragma once

#include "console/console.h"
#include "platform/platform.h"
#include "runtime/run_control.h"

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
};

}  // namespace pekemaru

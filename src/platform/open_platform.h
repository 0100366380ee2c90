#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pekemaru::platform {

// The backend for this run: the window where a display can be opened, else the terminal
// where standard input and output are terminals. "--window" or "--terminal" among the
// arguments insists on one. nullptr when nothing can be opened; `failure`, when given,
// then says why.
std::unique_ptr<Platform> openPlatform(int argc, char** argv, std::string* failure = nullptr);

// The window title: the base name of the program's file (as invoked, else as the system
// reports it), cut at its first ".".
std::string programTitle(const char* argv0);

// A message for a failure before any backend exists: a message box where one can be
// shown, and always a line on standard error. `title` and `text` are code page 932.
void showStartupMessage(std::string_view title, std::string_view text);

}  // namespace pekemaru::platform

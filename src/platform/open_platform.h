#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace pekemaru::platform {

enum class BackendChoice { Automatic, Window, Terminal };

// Why no backend, or not the one tried first, could be had: in plain words.
struct OpenProblems {
    std::string window;    // why the window could not be opened; empty when it was not tried
    std::string terminal;  // why the terminal could not be used; empty when it was not tried
    std::string web;       // why the classroom server's socket cannot be used
};

// The backend for this run: the window where a display can be opened, else the terminal
// where standard input and output are terminals; Window or Terminal insists on one.
// nullptr when nothing can be opened. `problems` tells what failed on the way (also when
// the terminal was taken because the window could not be opened).
std::unique_ptr<Platform> openPlatform(BackendChoice choice, const std::string& title,
                                       OpenProblems& problems);

// The backend of a game in a browser, over the classroom server's socket `fd` (a
// SOCK_SEQPACKET socket); nullptr, with `problems.web` saying why, when `fd` is none.
std::unique_ptr<Platform> openWebPlatform(int fd, OpenProblems& problems);

// The window title: the base name of the program's file (as invoked, else as the system
// reports it), cut at its first ".".
std::string programTitle(const char* argv0);

// A message for a failure before any backend exists: a message box where one can be
// shown, and always a line on standard error. `title` and `text` are code page 932.
void showStartupMessage(std::string_view title, std::string_view text);

// A failure before any backend exists told by its cause: `utf8Reason` as the line on
// standard error and as the text of the box. `title` is code page 932.
void showStartupReason(std::string_view title, std::string_view utf8Reason);

}  // namespace pekemaru::platform

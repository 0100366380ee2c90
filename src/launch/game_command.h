#pragma once

#include <span>
#include <string>
#include <vector>

// What the command line of the game asks for.
namespace pekemaru::launch {

enum class Display { Automatic, Window, Terminal, Web };

struct GameCommand {
    enum class Action { Play, Help, Version, Mistake };
    Action action = Action::Play;
    Display display = Display::Automatic;
    std::string folder;       // where to play, when given
    int webFd = -1;           // for Web: the classroom server's socket (--web-fd, internal)
    bool userFolder = false;  // play in the per-user play folder (no FOLDER given)
    std::string mistake;      // for Mistake: what is wrong, in plain words
    // The same as a message id of the program's catalogue and what goes into it.
    std::string mistakeForm;
    std::vector<std::string> mistakeArguments;
};

// `pekemaru [--window|--terminal] [FOLDER | --user-folder]`, --help, --version; without
// FOLDER the per-user play folder.
GameCommand readGameCommand(std::span<const std::string> arguments);

// The usage, for --help and after a mistake, and its message id (the game's name for
// "%1$s": the id is ASCII, as the catalogue's are).
std::string gameUsage();
std::string gameUsageForm();
inline constexpr char gameName[] = "ぺけまる";

// "pekemaru VERSION", for --version.
std::string gameVersion();

}  // namespace pekemaru::launch

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The command-line convention of the game's programs: long options ("--name", and
// "--name=VALUE" or "--name VALUE" for those that take a value), an optional one-letter
// alias ("-h"), "--" ending the options, everything else an operand. --help prints the
// usage on standard output and exits 0, --version the name and version; a mistake gives
// a one-line reason and a pointer to --help on standard error and exits 2.
namespace pekemaru::launch {

inline constexpr int exitFailure = 1;  // the program could not start or run
inline constexpr int exitUsage = 2;    // a mistake on the command line

struct OptionDefinition {
    std::string_view name;  // without the leading "--"
    char alias = '\0';      // the one-letter form, or none
    bool takesValue = false;
};

struct GivenOption {
    std::string name;   // as in its OptionDefinition
    std::string value;  // empty for options without a value
};

struct ParsedArguments {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    std::string error;  // what is wrong, in plain words; empty when nothing is
    // The same as a message id of the program's catalogue and what goes into it.
    std::string errorForm;
    std::vector<std::string> errorArguments;

    bool has(std::string_view name) const;
};

// Reads `arguments` (without the program's name) against the options in `known`.
ParsedArguments parseArguments(std::span<const std::string> arguments,
                               std::span<const OptionDefinition> known);

// "Try 'PROGRAM --help' for more information.", the line after a mistake's reason, and
// its message id (the program's name for "%1$s", no newline).
inline constexpr char helpHintForm[] = "Try '%1$s --help' for more information.";
std::string helpHintLine(std::string_view program);

// The arguments after the program's name.
std::vector<std::string> argumentsOf(int argc, char** argv);

}  // namespace pekemaru::launch

// The command-line convention shared by the game's programs, and the game's own command.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "launch/command_line.h"
#include "launch/game_command.h"

namespace pekemaru::launch {
namespace {

// Options of both kinds, as a tool taking a value would have them.
constexpr std::array<OptionDefinition, 3> sampleOptions{{
    {"help", 'h'},
    {"window"},
    {"set", 's', true},
}};

// Flattens a result into one string the table can compare. An error hides everything else. Options
// come before operands whatever the order given, so "folder -h" reads "[help]<folder>", and an
// empty value looks the same as no value.
std::string summary(const ParsedArguments& parsed) {
    if (!parsed.error.empty()) return "error: " + parsed.error;
    std::string out;
    for (const GivenOption& option : parsed.options)
        out += "[" + option.name + (option.value.empty() ? "" : "=" + option.value) + "]";
    for (const std::string& operand : parsed.operands)
        out += "<" + operand + ">";
    return out;
}

TEST(CommandLine, OptionsValuesOperandsAndMistakes) {
    struct Case {
        std::vector<std::string> arguments;
        std::string parsed;
    };
    // An option that needs a value takes the next argument even if it starts with dashes: "-s
    // --window" sets "--window". After "--" everything is an operand, and a lone "-" is one too.
    // Short options cannot be joined, so "-hs" is unknown as a whole.
    const std::vector<Case> cases{
        {{}, ""},
        {{"--window", "folder"}, "[window]<folder>"},
        {{"folder", "-h"}, "[help]<folder>"},
        {{"--set=QUIZ"}, "[set=QUIZ]"},
        {{"--set", "QUIZ", "x"}, "[set=QUIZ]<x>"},
        {{"-s", "--window"}, "[set=--window]"},
        {{"--", "--window", "-h"}, "<--window><-h>"},
        {{"-"}, "<->"},
        {{"--bogus"}, "error: unknown option '--bogus'"},
        {{"--bogus=1"}, "error: unknown option '--bogus'"},
        {{"-x"}, "error: unknown option '-x'"},
        {{"-hs"}, "error: unknown option '-hs'"},
        {{"--window=yes"}, "error: '--window' takes no value"},
        {{"--set"}, "error: '--set' needs a value"},
        {{"folder", "-s"}, "error: '-s' needs a value"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments)
            joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(summary(parseArguments(c.arguments, sampleOptions)), c.parsed);
    }
}

TEST(GameCommand, WhatTheGamesArgumentsAskFor) {
    using Action = GameCommand::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        Display display;
        std::string folder;
        bool userFolder;
    };
    const Display automatic = Display::Automatic;
    // Help and version accept surplus operands, but an unknown option beside "-h" is still a
    // mistake. In the rows that play, userFolder is true exactly when no folder is named. The
    // value of "--web-fd" must be a whole number that is not negative, so "-1", "3x" and an empty
    // value are refused; a good one selects Display::Web and therefore clashes with "--terminal".
    const std::vector<Case> cases{
        {{}, Action::Play, automatic, "", true},
        {{"--user-folder"}, Action::Play, automatic, "", true},
        {{"quiz"}, Action::Play, automatic, "quiz", false},
        {{"."}, Action::Play, automatic, ".", false},
        {{"--terminal", "quiz"}, Action::Play, Display::Terminal, "quiz", false},
        {{"--window", "--user-folder"}, Action::Play, Display::Window, "", true},
        {{"--version", "a", "b"}, Action::Version, automatic, "", false},
        {{"a", "-h"}, Action::Help, automatic, "", false},
        {{"-h", "--bogus"}, Action::Mistake, automatic, "", false},
        {{"--window", "--terminal"}, Action::Mistake, automatic, "", false},
        {{"--user-folder", "quiz"}, Action::Mistake, automatic, "", false},
        {{"a", "b"}, Action::Mistake, automatic, "", false},
        {{""}, Action::Mistake, automatic, "", false},
        {{"--web-fd=3", "quiz"}, Action::Play, Display::Web, "quiz", false},
        {{"--web-fd", "12"}, Action::Play, Display::Web, "", true},
        {{"--web-fd=3", "--terminal"}, Action::Mistake, automatic, "", false},
        {{"--web-fd=-1"}, Action::Mistake, automatic, "", false},
        {{"--web-fd=3x"}, Action::Mistake, automatic, "", false},
        {{"--web-fd="}, Action::Mistake, automatic, "", false},
    };
    for (const Case& c : cases) {
        std::string joined;
        // The quotes keep an empty argument visible in the trace.
        for (const std::string& a : c.arguments)
            joined += "'" + a + "' ";
        SCOPED_TRACE(joined);
        const GameCommand command = readGameCommand(c.arguments);
        EXPECT_EQ(command.action, c.action) << command.mistake;
        // A message must be present for a mistake and absent for every other action.
        EXPECT_EQ(command.mistake.empty(), c.action != Action::Mistake);
        // Only a command that plays has a display and folder to compare; in the other rows those
        // columns are fillers.
        if (c.action != Action::Play) continue;
        EXPECT_EQ(command.display, c.display);
        EXPECT_EQ(command.folder, c.folder);
        EXPECT_EQ(command.userFolder, c.userFolder);
    }
    // The classroom's option is for the server only: the usage does not name it.
    EXPECT_EQ(gameUsage().find("web"), std::string::npos);
}

}  // namespace
}  // namespace pekemaru::launch

/*
 * Turns a program's raw arguments into options and operands, checked against the table of
 * definitions the caller passes. The arguments are read once, left to right, and reading stops at
 * the first mistake. A mistake comes back in the result, both as finished text and as a message
 * form with its arguments, so a caller must look at the error before it trusts the rest.
 */
#include "launch/command_line.h"

#include <algorithm>

#include "launch/note_language.h"

namespace pekemaru::launch {

namespace {

// The pointer leads into the caller's table and holds only as long as that table does.
const OptionDefinition* findLong(std::span<const OptionDefinition> known, std::string_view name) {
    const auto found = std::find_if(known.begin(), known.end(),
                                    [&](const OptionDefinition& o) { return o.name == name; });
    return found == known.end() ? nullptr : &*found;
}

const OptionDefinition* findAlias(std::span<const OptionDefinition> known, char alias) {
    const auto found = std::find_if(known.begin(), known.end(),
                                    [&](const OptionDefinition& o) { return o.alias == alias; });
    return found == known.end() ? nullptr : &*found;
}

}  // namespace

bool ParsedArguments::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const GivenOption& option) { return option.name == name; });
}

ParsedArguments parseArguments(std::span<const std::string> arguments,
                               std::span<const OptionDefinition> known) {
    ParsedArguments parsed;
    // Options and operands read before the mistake stay in the result. The text is built first
    // because the form is moved away afterwards.
    const auto fail = [&](std::string form, std::string argument) {
        parsed.errorArguments = {std::move(argument)};
        parsed.error = formText(form, parsed.errorArguments);
        parsed.errorForm = std::move(form);
        return parsed;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty argument are operands. After "--" everything is, a second "--"
        // included.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionDefinition* option = nullptr;
        std::string value;
        bool valueGiven = false;
        if (argument[1] == '-') {
            // For "--web-fd=5" the '=' is at index 8, so the name is the 6 characters from index 2
            // and the value is "5".
            const std::size_t equals = argument.find('=');
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            option = findLong(known, name);
            if (option == nullptr) return fail("unknown option '--%1$s'", name);
            if (equals != std::string::npos) {
                if (!option->takesValue) return fail("'--%1$s' takes no value", name);
                value = argument.substr(equals + 1);
                // Kept apart from the value itself, so that "--name=" gives an empty value instead
                // of taking the next argument.
                valueGiven = true;
            }
        } else {
            // One-letter options cannot be joined or carry a value: "-hV" is refused whole.
            if (argument.size() != 2) return fail("unknown option '%1$s'", argument);
            option = findAlias(known, argument[1]);
            if (option == nullptr) return fail("unknown option '%1$s'", argument);
        }
        if (option->takesValue && !valueGiven) {
            if (i + 1 >= arguments.size()) return fail("'%1$s' needs a value", argument);
            // The next argument is the value whatever it looks like, even "--" or another option;
            // the increment keeps it from being read again.
            value = arguments[++i];
        }
        // The table's name is stored, so "-h" is found by has("help").
        parsed.options.push_back({std::string(option->name), std::move(value)});
    }
    return parsed;
}

std::string helpHintLine(std::string_view program) {
    return formText(helpHintForm, {std::string(program)}) + "\n";
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace pekemaru::launch

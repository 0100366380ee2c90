#include "launch/command_line.h"

#include <algorithm>

namespace pekemaru::launch {

namespace {

const OptionSpec* findLong(std::span<const OptionSpec> known, std::string_view name) {
    const auto found = std::find_if(known.begin(), known.end(),
                                    [&](const OptionSpec& spec) { return spec.name == name; });
    return found == known.end() ? nullptr : &*found;
}

const OptionSpec* findAlias(std::span<const OptionSpec> known, char alias) {
    const auto found = std::find_if(known.begin(), known.end(),
                                    [&](const OptionSpec& spec) { return spec.alias == alias; });
    return found == known.end() ? nullptr : &*found;
}

}  // namespace

bool ParsedArguments::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const GivenOption& option) { return option.name == name; });
}

ParsedArguments parseArguments(std::span<const std::string> arguments,
                               std::span<const OptionSpec> known) {
    ParsedArguments parsed;
    const auto fail = [&](std::string reason) {
        parsed.error = std::move(reason);
        return parsed;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        std::string value;
        bool valueGiven = false;
        if (argument[1] == '-') {
            const std::size_t equals = argument.find('=');
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            spec = findLong(known, name);
            if (spec == nullptr) return fail("unknown option '--" + name + "'");
            if (equals != std::string::npos) {
                if (!spec->takesValue) return fail("'--" + name + "' takes no value");
                value = argument.substr(equals + 1);
                valueGiven = true;
            }
        } else {
            if (argument.size() != 2) return fail("unknown option '" + argument + "'");
            spec = findAlias(known, argument[1]);
            if (spec == nullptr) return fail("unknown option '" + argument + "'");
        }
        if (spec->takesValue && !valueGiven) {
            if (i + 1 >= arguments.size()) return fail("'" + argument + "' needs a value");
            value = arguments[++i];
        }
        parsed.options.push_back({std::string(spec->name), std::move(value)});
    }
    return parsed;
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace pekemaru::launch

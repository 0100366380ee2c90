#pragma once

#include <functional>
#include <string>
#include <vector>

// What the set rules have to say, as values: an English message id with numbered printf
// conversions (%1$s, %2$d, %04X) and its arguments as text. The library words nothing
// itself: each caller translates the id in its own language (a gettext catalogue, a
// browser's language) and fills the arguments in with formatMessage.
namespace pekemaru::sets {

// Marks a message id for the callers' catalogues (xgettext --keyword=N_).
constexpr const char* N_(const char* id) {
    return id;
}

// An argument: a text (a cell, a name, a number in decimal), or a message of its own with
// text arguments (a hint inside a message).
struct Argument {
    std::string text;
    const char* id = nullptr;
    std::vector<std::string> arguments;

    Argument(std::string value) : text(std::move(value)) {}    // NOLINT: texts convert
    Argument(const char* value) : text(value) {}               // NOLINT
    Argument(int value) : text(std::to_string(value)) {}       // NOLINT: numbers convert
    Argument(unsigned value) : text(std::to_string(value)) {}  // NOLINT
    static Argument message(const char* messageId, std::vector<std::string> messageArguments) {
        Argument argument("");
        argument.id = messageId;
        argument.arguments = std::move(messageArguments);
        return argument;
    }
};

struct Message {
    const char* id = "";
    std::vector<Argument> arguments;
};

// Fills the printf conversions of `form` (a translation of a message id) with the
// arguments: %s, %d and %g take the text (numbers are given as printf shows them), %X (with flags
// and width, such as %04X) the text read as a decimal number; %N$ picks argument N, %% is a percent
// sign.
std::string formatMessage(const char* form, const std::vector<std::string>& arguments);

// The message in words: `translate` gives the form for an id (the id itself for English).
using Translate = std::function<const char*(const char* id)>;
std::string word(const Message& message, const Translate& translate);

}  // namespace pekemaru::sets

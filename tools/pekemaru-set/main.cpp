// pekemaru-set: checks, imports, exports and lists the question sets of the game.
#include <iostream>
#include <optional>

#include "messages.h"
#include "output_charset.h"
#include "set_tool.h"

int main(int argc, char** argv) {
    using pekemaru::set_tool::CharsetOutputBuffer;
    pekemaru::set_tool::setUpMessages();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Messages in the terminal's character set when it is not UTF-8; JSON is always UTF-8.
    bool json = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        json =
            json || arguments[i] == "--format=json" ||
            (arguments[i] == "--format" && i + 1 < arguments.size() && arguments[i + 1] == "json");
    }
    std::optional<CharsetOutputBuffer> out, err;
    std::streambuf* const coutBuffer = std::cout.rdbuf();
    std::streambuf* const cerrBuffer = std::cerr.rdbuf();
    if (const std::string codeset = pekemaru::set_tool::outputCodeset();
        !codeset.empty() && !json) {
        out.emplace(coutBuffer, codeset);
        err.emplace(cerrBuffer, codeset);
        std::cout.rdbuf(&*out);
        std::cerr.rdbuf(&*err);
    }
    const int status = pekemaru::set_tool::runSetTool(arguments, std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(coutBuffer);
    std::cerr.rdbuf(cerrBuffer);
    return status;
}

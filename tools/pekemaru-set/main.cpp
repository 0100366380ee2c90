// pekemaru-set: checks, imports, exports and lists the question sets of the game.
#include <iostream>

#include "messages.h"
#include "set_tool.h"

int main(int argc, char** argv) {
    pekemaru::set_tool::setUpMessages();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = pekemaru::set_tool::runSetTool(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

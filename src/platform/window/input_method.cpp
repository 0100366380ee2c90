#include "platform/window/input_method.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace pekemaru::platform {

namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

// IBus writes the address of its daemon into a file of this folder for each display.
bool ibusBusFilePresent() {
    std::filesystem::path folder;
    if (const std::string_view config = environment("XDG_CONFIG_HOME"); !config.empty())
        folder = config;
    else if (const std::string_view home = environment("HOME"); !home.empty())
        folder = std::filesystem::path(home) / ".config";
    else
        return false;
    std::error_code error;
    std::filesystem::directory_iterator files(folder / "ibus" / "bus", error);
    return !error && files != std::filesystem::directory_iterator();
}

}  // namespace

bool inputMethodOverDbus() {
    const std::string_view module = environment("SDL_IM_MODULE");
    if (module == "fcitx") return true;
    if (module.empty() && environment("XMODIFIERS").find("@im=fcitx") != std::string_view::npos)
        return true;
    return !environment("IBUS_ADDRESS").empty() || ibusBusFilePresent();
}

}  // namespace pekemaru::platform

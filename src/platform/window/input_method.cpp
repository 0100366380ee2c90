/*
 * Judges from environment variables and the file system alone whether a D-Bus input method is
 * likely, without opening a connection. Fcitx is settled first, by name; otherwise an IBus address
 * or an existing bus file decides.
 */
#include "platform/window/input_method.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace pekemaru::platform {

namespace {

// An unset variable and an empty one look the same to callers.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

std::string machineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        std::string id;
        if (file >> id) return id;
    }
    return {};
}

// IBus writes the address of its daemon into a file named after the machine and the
// display: <machine id>-<host, "unix" when local>-<display number>.
bool ibusBusFilePresent() {
    // With DISPLAY ":0.0" the host becomes "unix" and the number "0". The dot is sought from the
    // colon on, so dots in a host name do no harm; without a screen suffix the oversized length
    // just runs to the end.
    const std::string_view display = environment("DISPLAY");
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = colon == 0 ? "unix" : display.substr(0, colon);
    const std::string_view number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    std::filesystem::path folder;
    if (const std::string_view config = environment("XDG_CONFIG_HOME"); !config.empty())
        folder = config;
    else if (const std::string_view home = environment("HOME"); !home.empty())
        folder = std::filesystem::path(home) / ".config";
    else
        return false;
    const std::string name = machineId() + "-" + std::string(host) + "-" + std::string(number);
    // The error code overload reports an unreadable folder as false instead of throwing.
    std::error_code error;
    return std::filesystem::exists(folder / "ibus" / "bus" / name, error);
}

}  // namespace

bool inputMethodOverDbus() {
    const std::string_view module = environment("SDL_IM_MODULE");
    if (module == "fcitx") return true;
    // XMODIFIERS counts only while SDL_IM_MODULE is empty; any other module name goes on to the
    // IBus checks.
    if (module.empty() && environment("XMODIFIERS").find("@im=fcitx") != std::string_view::npos)
        return true;
    return !environment("IBUS_ADDRESS").empty() || ibusBusFilePresent();
}

}  // namespace pekemaru::platform

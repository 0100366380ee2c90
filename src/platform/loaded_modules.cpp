#include "platform/loaded_modules.h"

#include "platform/module_loader.h"

namespace pekemaru::platform {

const WindowLibrary* windowModule(std::string& failure) {
    return static_cast<const WindowLibrary*>(
        loadModule("window", windowModuleFile, windowModuleEntry, failure));
}

const AudioLibrary* audioModule() {
    // Without it the game goes on without sound, as without a sound card.
    std::string failure;
    return static_cast<const AudioLibrary*>(
        loadModule("audio", audioModuleFile, audioModuleEntry, failure));
}

}  // namespace pekemaru::platform

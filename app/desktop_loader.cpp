// Finding and loading the desktop library beside the modules, once.
#include "app/desktop_loader.h"

#include "app/installed_places.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace app {

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool hasDisplay()
{
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return true;
    // A platform named outright (offscreen, vnc, linuxfb) needs no display; xcb and
    // wayland do.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform)
        return false;
    const std::string name(platform);
    return name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0;
}

const host::qt::DesktopModule* desktopModule(std::string& error)
{
    static std::string failure;
    static const host::qt::DesktopModule* const module = []() -> const host::qt::DesktopModule* {
        // Kept loaded for the life of the process: Qt's statics may outlive any caller.
        // Named by its full path beside the modules, where the build tree and an installed
        // tree both keep it: no search path is asked (a sanitizer's dlopen would not read
        // the program's run path).
        const std::filesystem::path file = defaultModuleDirectory() / host::qt::DesktopLibrary;
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = dlerror();
            failure = reason ? reason : "it can't be loaded";
            return nullptr;
        }
        using Entry = const host::qt::DesktopModule* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(library, host::qt::DesktopModuleEntry));
        const host::qt::DesktopModule* found = entry ? entry() : nullptr;
        if (!found || found->abiVersion != host::qt::DesktopModuleAbi) {
            failure = std::string(host::qt::DesktopLibrary) + " is of another build";
            return nullptr;
        }
        return found;
    }();
    if (!module)
        error = "the desktop library can't be loaded: " + failure;
    return module;
}

} // namespace app

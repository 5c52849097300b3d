// Loading form and library modules from shared objects, each once.
#include "host/ui/module_loader.h"

#include "host/base/text.h"
#include "host/data/session.h"
#include "host/ui/form.h"
#include "host/ui/library.h"

#include <dlfcn.h>
#include <type_traits>

namespace host::ui {

void Module::Unload::operator()(void* handle) const
{
    dlclose(handle);
}

Module::Module(Handle handle, const VeltaModuleInfo& info)
    : m_handle(std::move(handle))
    , m_info(info)
{
}

template <class T> std::shared_ptr<T> Module::create(Runtime& runtime) const
{
    // T must be complete here, or the shared_ptr would not see that a form derives from
    // enable_shared_from_this (the trait refuses an incomplete type).
    static_assert(std::has_virtual_destructor_v<T>, "the object's type must be complete here");
    auto* object = static_cast<T*>(m_info.create(&runtime));
    if (!object)
        return nullptr;
    // The module's code must outlive the object: the deleter holds the module.
    return std::shared_ptr<T>(
        object, [module = shared_from_this()](T* made) { module->m_info.destroy(made); });
}

std::shared_ptr<Form> Module::createForm(Runtime& runtime) const
{
    return create<Form>(runtime);
}

std::shared_ptr<LibraryInstance> Module::createLibrary(Runtime& runtime) const
{
    return create<LibraryInstance>(runtime);
}

ModuleLoader::ModuleLoader(host::data::Session& session)
    : m_session(session)
{
}

std::shared_ptr<const Module> ModuleLoader::load(std::string_view path, std::string& error)
{
    std::string aliased(path);
    if (aliased.empty() || aliased.front() != ':')
        aliased = ":VELTA:" + aliased;
    // Loading runs the file's code: only the module directory is trusted with that, never
    // a directory of data that another alias names.
    const std::size_t aliasEnd = aliased.find(':', 1);
    if (aliasEnd == std::string::npos
        || !equalsIgnoreCase(std::string_view(aliased).substr(1, aliasEnd - 1), "VELTA")) {
        error = "no module " + std::string(path) + ": modules are loaded only from :VELTA: ("
            + m_session.aliases().velta.string() + ")";
        return nullptr;
    }
    auto resolved = m_session.resolve(aliased, ".so");
    if (!resolved || !resolved->exists) {
        error = "no module " + std::string(path);
        if (resolved)
            error += " in " + resolved->directory.string()
                + " (--app DIR names the module directory)";
        return nullptr;
    }
    const std::string file = resolved->full().string();
    if (auto cached = m_loaded[file].lock())
        return cached;
    Module::Handle handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + file;
        return nullptr;
    }
    using Entry = const VeltaModuleInfo* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle.get(), VeltaModuleEntry));
    const VeltaModuleInfo* info = entry ? entry() : nullptr;
    if (!info || info->magic != VeltaModuleMagic || info->abi != VeltaModuleAbi || !info->create
        || !info->destroy || !info->name) {
        error = file + " is not a Velta module";
        return nullptr;
    }
    auto module = std::make_shared<Module>(std::move(handle), *info);
    m_loaded[file] = module;
    return module;
}

} // namespace host::ui

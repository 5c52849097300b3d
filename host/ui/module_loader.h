// Loading the form and library modules: a shared object that exports the one entry
// point, with our magic and ABI version, is a module; anything else is refused. Each
// file is loaded once, and stays loaded while anything made from it lives.
#pragma once

#include "host/ui/module.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace host::data {
class Session;
}

namespace host::ui {

class Form;
class LibraryInstance;
class Runtime;

/// A loaded shared object and its descriptor.
class Module : public std::enable_shared_from_this<Module> {
public:
    struct Unload {
        void operator()(void* handle) const;
    };
    using Handle = std::unique_ptr<void, Unload>;

    Module(Handle handle, const VeltaModuleInfo& info);

    VeltaModuleKind kind() const { return static_cast<VeltaModuleKind>(m_info.kind); }
    std::string name() const { return m_info.name; }
    /// Makes the module's form or library instance; it keeps the module loaded. Null when
    /// the module made none.
    std::shared_ptr<Form> createForm(Runtime& runtime) const;
    std::shared_ptr<LibraryInstance> createLibrary(Runtime& runtime) const;

private:
    template <class T> std::shared_ptr<T> create(Runtime& runtime) const;

    Handle m_handle;
    const VeltaModuleInfo& m_info;
};

class ModuleLoader {
public:
    explicit ModuleLoader(host::data::Session& session);

    /// The module at `path` (":VELTA:NAME" or a bare NAME), in :VELTA:, with ".so" added.
    /// Null, with the reason in `error`, when the path names another alias (nothing is
    /// loaded from there), the file is missing, does not load or is not one of ours.
    std::shared_ptr<const Module> load(std::string_view path, std::string& error);

private:
    host::data::Session& m_session;
    std::map<std::string, std::weak_ptr<const Module>> m_loaded; // by full file name
};

} // namespace host::ui

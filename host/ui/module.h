// The one C entry point every module exports, and the macros that define it. A module
// is a shared object in the :VELTA: directory, named after the module (VELTA.so).
#pragma once

#include <cstdint>

namespace host::ui {
class Runtime;
class Form;
class LibraryInstance;
} // namespace host::ui

extern "C" {

inline constexpr uint32_t VeltaModuleMagic = 0x41544C56; // "VLTA"
inline constexpr uint32_t VeltaModuleAbi = 1;

enum VeltaModuleKind : uint32_t { VeltaFormModule = 1, VeltaLibraryModule = 2 };

struct VeltaModuleInfo {
    uint32_t magic;
    uint32_t abi;
    uint32_t kind;
    const char* name;
    /// Creates the form (host::ui::Form*) or the library instance (host::ui::LibraryInstance*).
    void* (*create)(host::ui::Runtime* runtime);
    void (*destroy)(void* object);
};

/// The entry point's name.
inline constexpr const char* VeltaModuleEntry = "velta_module";
}

#define VELTA_MODULE_ENTRY(NAME, KIND, CREATE, DESTROY)                                            \
    extern "C" __attribute__((visibility("default"))) const VeltaModuleInfo* velta_module()        \
    {                                                                                              \
        static const VeltaModuleInfo info {                                                        \
            VeltaModuleMagic, VeltaModuleAbi, KIND, NAME, CREATE, DESTROY};                        \
        return &info;                                                                              \
    }

/// Defines the entry point of a form module; FormClass(host::ui::Runtime&) builds the form.
#define VELTA_FORM_MODULE(NAME, FormClass)                                                         \
    VELTA_MODULE_ENTRY(                                                                            \
        NAME, VeltaFormModule,                                                                     \
        [](host::ui::Runtime* runtime) -> void* {                                                  \
            return static_cast<host::ui::Form*>(new FormClass(*runtime));                          \
        },                                                                                         \
        [](void* object) { delete static_cast<host::ui::Form*>(object); })

/// Defines the entry point of a library module; LibraryClass() makes the instance.
#define VELTA_LIBRARY_MODULE(NAME, LibraryClass)                                                   \
    VELTA_MODULE_ENTRY(                                                                            \
        NAME, VeltaLibraryModule,                                                                  \
        [](host::ui::Runtime*) -> void* {                                                          \
            return static_cast<host::ui::LibraryInstance*>(new LibraryClass());                    \
        },                                                                                         \
        [](void* object) { delete static_cast<host::ui::LibraryInstance*>(object); })

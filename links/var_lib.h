// VarLib: the page-level handle on the shared slot library that both link forms hold,
// with the four slot methods called through it by name.
#pragma once

#include "host/ui/library.h"
#include "links/names.h"

#include <string>

namespace links {

class VarLib {
public:
    explicit VarLib(host::ui::Runtime& runtime)
        : m_library(runtime)
    {
    }

    /// Attaches to the running instance (or starts it). False when the module is missing.
    bool open() { return m_library.open(SlotLibraryPath); }
    void close() { m_library.close(); }

    void SetVar1(const std::string& text) { m_library.call("SetVar1", {text}); }
    void SetVar2(const std::string& text) { m_library.call("SetVar2", {text}); }
    /// The slot's text; empty when nothing was stored or the library is not open.
    std::string GetVar1() { return read("GetVar1"); }
    std::string GetVar2() { return read("GetVar2"); }

private:
    std::string read(const char* method)
    {
        auto value = m_library.call(method);
        return value ? value->display() : std::string();
    }

    host::ui::Library m_library;
};

} // namespace links

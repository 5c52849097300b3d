// SLOTLIB: two text slots through which the link forms pass table names in and field
// names out. Every opener shares the one running instance.
#include "host/ui/library.h"
#include "host/ui/module.h"

namespace {

class SlotLibrary final : public host::ui::LibraryInstance {
public:
    SlotLibrary()
    {
        using host::data::Value;
        define("SetVar1", 1,
            [this](const std::vector<Value>& args) { return m_var1 = args[0], Value(); });
        define("SetVar2", 1,
            [this](const std::vector<Value>& args) { return m_var2 = args[0], Value(); });
        define("GetVar1", 0, [this](const std::vector<Value>&) { return m_var1; });
        define("GetVar2", 0, [this](const std::vector<Value>&) { return m_var2; });
    }

private:
    host::data::Value m_var1;
    host::data::Value m_var2;
};

} // namespace

VELTA_LIBRARY_MODULE("SLOTLIB", SlotLibrary)

// Method libraries: modules without a window whose methods forms call by name. Every
// opener of one library shares one running instance, which lives while a handle holds it.
#pragma once

#include "host/data/values/value.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {

class Runtime;

class LibraryInstance {
public:
    virtual ~LibraryInstance() = default;
    using Method = std::function<host::data::Value(const std::vector<host::data::Value>&)>;
    /// Calls a method; nullopt when the library has no such method or the argument count
    /// differs.
    std::optional<host::data::Value> call(
        std::string_view method, const std::vector<host::data::Value>& arguments);

protected:
    void define(std::string name, std::size_t argumentCount, Method method);

private:
    struct Entry {
        std::size_t argumentCount;
        Method method;
    };
    std::map<std::string, Entry, std::less<>> m_methods;
};

/// A handle on a library, as a form holds one (`VarLib`).
class Library {
public:
    explicit Library(Runtime& runtime);
    /// Opens the library module by name from :VELTA: ("SLOTLIB" or ":VELTA:SLOTLIB");
    /// attaches to the running instance when there is one. False when missing.
    bool open(std::string_view path);
    bool isOpen() const { return static_cast<bool>(m_instance); }
    void close() { m_instance.reset(); }
    std::optional<host::data::Value> call(
        std::string_view method, const std::vector<host::data::Value>& arguments = {});
    const std::shared_ptr<LibraryInstance>& instance() const { return m_instance; }

private:
    Runtime& m_runtime;
    std::shared_ptr<LibraryInstance> m_instance;
};

} // namespace host::ui

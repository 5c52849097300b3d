// Method libraries, one running instance shared by all their openers.
#include "host/ui/library.h"

#include "host/ui/runtime.h"

namespace host::ui {

std::optional<host::data::Value> LibraryInstance::call(
    std::string_view method, const std::vector<host::data::Value>& arguments)
{
    auto it = m_methods.find(method);
    if (it == m_methods.end() || it->second.argumentCount != arguments.size())
        return std::nullopt;
    return it->second.method(arguments);
}

void LibraryInstance::define(std::string name, std::size_t argumentCount, Method method)
{
    m_methods[std::move(name)] = Entry {argumentCount, std::move(method)};
}

Library::Library(Runtime& runtime)
    : m_runtime(runtime)
{
}

bool Library::open(std::string_view path)
{
    std::string error;
    // The result replaces whatever was held, null included, so a failed open leaves the handle
    // closed even if it was open before.
    m_instance = m_runtime.openLibrary(path, error);
    return static_cast<bool>(m_instance);
}

std::optional<host::data::Value> Library::call(
    std::string_view method, const std::vector<host::data::Value>& arguments)
{
    if (!m_instance)
        return std::nullopt;
    return m_instance->call(method, arguments);
}

} // namespace host::ui

// Which table: the storage it lives in, the place there (a directory, or the working
// database on a server) and its file name. Tables are known by these, never by a path
// string that would have to be taken apart again.
#pragma once

#include <compare>
#include <filesystem>
#include <string>

namespace host::data {

class TableRef {
public:
    enum class Home { Directory, Server };

    TableRef() = default;
    /// The table file `path`.
    static TableRef file(const std::filesystem::path& path)
    {
        return inDirectory(path.parent_path(), path.filename().string());
    }
    static TableRef inDirectory(std::filesystem::path directory, std::string fileName)
    {
        return TableRef(Home::Directory, std::move(directory), std::move(fileName));
    }
    /// The table `fileName` (NAME.DB) of the working database on a server, which users
    /// know by `label`.
    static TableRef inDatabase(std::string label, std::string fileName)
    {
        return TableRef(Home::Server, std::filesystem::path(std::move(label)), std::move(fileName));
    }

    Home home() const { return m_home; }
    bool empty() const { return m_fileName.empty(); }
    /// The directory of a file; for a server's table, the label of its working database.
    const std::filesystem::path& place() const { return m_place; }
    const std::string& fileName() const { return m_fileName; }
    /// The path of a file; for a server's table, how it is shown ("label/NAME.DB").
    std::filesystem::path path() const { return m_place / m_fileName; }
    /// The same for every spelling of the table's place: a file's canonical path.
    std::string identity() const;
    /// The same table with another file name in the same place.
    TableRef withFileName(std::string fileName) const
    {
        return TableRef(m_home, m_place, std::move(fileName));
    }

    auto operator<=>(const TableRef&) const = default;

private:
    TableRef(Home home, std::filesystem::path place, std::string fileName)
        : m_home(home)
        , m_place(std::move(place))
        , m_fileName(std::move(fileName))
    {
    }

    Home m_home = Home::Directory;
    std::filesystem::path m_place;
    std::string m_fileName;
};

} // namespace host::data

// Alias resolution, the wildcard rule of directory listings, and the registry of
// shared table handles of one running host.
#include "host/data/session.h"

#include "host/base/text.h"
#include "host/data/file/table_handle.h"
#include "host/data/server/server_format.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace host::data {

struct Session::Handles {
    std::map<std::string, std::weak_ptr<TableHandle>> byFile;
    std::unique_ptr<pg::ServerConnection> server;
};

Session::Session(Aliases aliases)
    : m_aliases(std::move(aliases))
    , m_handles(std::make_unique<Handles>())
{
}

Session::~Session() = default;

namespace {

std::filesystem::path absoluteDirectory(const std::filesystem::path& directory)
{
    std::error_code ec;
    auto absolute = std::filesystem::absolute(directory, ec);
    if (ec)
        return directory;
    absolute = absolute.lexically_normal();
    // "/a/b/" normalises to "/a/b/": drop the empty last element.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

bool isAcceptableName(std::string_view name)
{
    if (name.empty() || name == ".")
        return false;
    if (name.find("..") != std::string_view::npos)
        return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

std::optional<std::filesystem::path> aliasDirectory(const Aliases& aliases, std::string_view alias)
{
    if (equalsIgnoreCase(alias, "WORK"))
        return aliases.work;
    if (equalsIgnoreCase(alias, "PRIV"))
        return aliases.priv;
    if (equalsIgnoreCase(alias, "VELTA"))
        return aliases.velta;
    return std::nullopt;
}

bool namesWork(std::string_view path)
{
    if (path.empty() || path[0] != ':')
        return true;
    const size_t close = path.find(':', 1);
    return close != std::string_view::npos && equalsIgnoreCase(path.substr(1, close - 1), "WORK");
}

/// Splits ":ALIAS:rest" into the alias's directory and the rest; a path without a
/// leading colon is in :WORK:.
std::optional<std::pair<std::filesystem::path, std::string_view>> splitAlias(
    const Aliases& aliases, std::string_view path)
{
    if (path.empty() || path[0] != ':')
        return std::make_pair(aliases.work, path);
    const size_t close = path.find(':', 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    auto directory = aliasDirectory(aliases, path.substr(1, close - 1));
    if (!directory)
        return std::nullopt;
    return std::make_pair(*directory, path.substr(close + 1));
}

// Decodes one UTF-8 code point at `at` (a malformed byte counts as one character) and
// returns its length in bytes.
size_t characterLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    if (at + length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = characterLength(text, at);
        out.push_back(toUpper(text.substr(at, length)));
        at += length;
    }
    return out;
}

bool lessWithoutCase(const std::string& a, const std::string& b)
{
    const std::string ua = toUpper(a), ub = toUpper(b);
    return ua != ub ? ua < ub : a < b;
}

} // namespace

bool matchesWildcard(std::string_view name, std::string_view pattern)
{
    const auto text = characters(name);
    const auto wanted = characters(pattern);
    // matches[i][j]: the pattern from j on matches the name from i on.
    const size_t n = text.size(), m = wanted.size();
    std::vector<std::vector<char>> matches(n + 1, std::vector<char>(m + 1, 0));
    matches[n][m] = 1;
    for (size_t j = m; j-- > 0;) {
        for (size_t i = n + 1; i-- > 0;) {
            const std::string& p = wanted[j];
            bool ok = false;
            if (p == "*") {
                ok = matches[i][j + 1] || (i < n && matches[i + 1][j]);
            } else if (p == "?") {
                const bool atBoundary = i == n || text[i] == ".";
                ok = (i < n && matches[i + 1][j + 1]) || (atBoundary && matches[i][j + 1]);
            } else {
                ok = i < n && text[i] == p && matches[i + 1][j + 1];
            }
            matches[i][j] = ok ? 1 : 0;
        }
    }
    return matches[0][0] != 0;
}

std::string Session::workingDir() const
{
    if (m_aliases.workServer)
        return m_aliases.workServer->label;
    return absoluteDirectory(m_aliases.work).string();
}

pg::ServerConnection* Session::server(std::string& error) const
{
    if (!m_aliases.workServer) {
        error = "the working tables are in a directory";
        return nullptr;
    }
    auto& server = m_handles->server;
    if (server && server->isOk())
        return server.get();
    server = pg::ServerConnection::open(*m_aliases.workServer, error);
    if (server && !server::prepareSchema(*server, m_aliases.workServer->schema, error))
        server.reset();
    if (server)
        server->setBusyTimeout(m_busyTimeoutMs);
    return server.get();
}

bool Session::serverTables(std::vector<std::string>& names) const
{
    std::string error;
    auto* connection = server(error);
    return connection
        && server::listTables(*connection, m_aliases.workServer->schema, names, error);
}

bool Session::isServerFile(const std::filesystem::path& file) const
{
    if (!m_aliases.workServer)
        return false;
    const std::string prefix = m_aliases.workServer->label + "/";
    return file.string().compare(0, prefix.size(), prefix) == 0;
}

std::optional<ResolvedPath> Session::resolve(
    std::string_view path, std::string_view defaultExtension) const
{
    const auto split = splitAlias(m_aliases, path);
    if (!split)
        return std::nullopt;
    const std::string_view name = split->second;
    if (!isAcceptableName(name))
        return std::nullopt;

    ResolvedPath resolved;
    resolved.directory = absoluteDirectory(split->first);
    resolved.fileName = std::string(name);
    if (resolved.fileName.find('.') == std::string::npos)
        resolved.fileName += defaultExtension;

    if (m_aliases.workServer && namesWork(path)) {
        resolved.directory = m_aliases.workServer->label;
        resolved.onServer = true;
        std::string error;
        if (auto* connection = server(error)) {
            if (auto found = server::findTable(
                    *connection, m_aliases.workServer->schema, resolved.fileName, error)) {
                resolved.fileName = *found;
                resolved.exists = true;
            }
        }
        return resolved;
    }

    std::error_code ec;
    if (std::filesystem::exists(resolved.directory / resolved.fileName, ec)) {
        resolved.exists = true;
        return resolved;
    }
    // No file of that exact spelling: take one that differs only in case (the first in
    // byte order when there are several).
    std::optional<std::string> found;
    for (std::filesystem::directory_iterator it(resolved.directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (equalsIgnoreCase(candidate, resolved.fileName) && (!found || candidate < *found))
            found = candidate;
    }
    if (found) {
        resolved.fileName = *found;
        resolved.exists = true;
    }
    return resolved;
}

bool Session::enumDataBaseTables(
    std::vector<std::string>& names, std::string_view directory, std::string_view pattern) const
{
    names.clear();
    std::filesystem::path folder;
    if (m_aliases.workServer
        && ((!directory.empty() && directory[0] == ':' && namesWork(directory)) || directory.empty()
            || directory == m_aliases.workServer->label)) {
        std::vector<std::string> tables;
        if (!serverTables(tables))
            return false;
        for (auto& name : tables) {
            if (matchesWildcard(name, pattern))
                names.push_back(std::move(name));
        }
        std::sort(names.begin(), names.end(), lessWithoutCase);
        return true;
    }
    if (!directory.empty() && directory[0] == ':') {
        const auto split = splitAlias(m_aliases, directory);
        if (!split || !split->second.empty())
            return false;
        folder = split->first;
    } else {
        folder = directory.empty() ? m_aliases.work : std::filesystem::path(directory);
    }
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return false;
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::string name = it->path().filename().string();
        if (matchesWildcard(name, pattern))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), lessWithoutCase);
    return true;
}

std::shared_ptr<TableHandle> Session::handle(
    const std::filesystem::path& file, std::string& error, bool* locked)
{
    if (locked)
        *locked = false;
    const std::string key = file.lexically_normal().string();
    auto& slot = m_handles->byFile[key];
    if (auto existing = slot.lock()) {
        if (existing->isSameFile())
            return existing;
    }
    auto opened = isServerFile(file)
        ? TableHandle::openOnServer(*m_aliases.workServer, file, m_busyTimeoutMs, error, locked)
        : TableHandle::open(file, m_busyTimeoutMs, error, locked);
    slot = opened;
    // Drop the entries of handles that every user has released.
    for (auto it = m_handles->byFile.begin(); it != m_handles->byFile.end();) {
        if (it->second.expired())
            it = m_handles->byFile.erase(it);
        else
            ++it;
    }
    return opened;
}

void Session::setBusyTimeoutMs(int ms)
{
    m_busyTimeoutMs = ms;
    for (auto& [file, weak] : m_handles->byFile) {
        if (auto handle = weak.lock())
            handle->connection().setBusyTimeout(ms);
    }
    if (m_handles->server)
        m_handles->server->setBusyTimeout(ms);
}

void Session::forget(const std::filesystem::path& file)
{
    m_handles->byFile.erase(file.lexically_normal().string());
}

} // namespace host::data

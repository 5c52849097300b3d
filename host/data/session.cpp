// Alias resolution, the wildcard rule of directory listings, the storages of the aliases,
// and the registry of shared table handles of one running host.
#include "host/data/session.h"

#include "host/base/text.h"
#include "host/data/cursor/table_handle.h"
#include "host/data/file/directory_storage.h"
#include "host/data/server/server_storage.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

namespace host::data {

// Turns the paths users write into tables' places and stored names, lists and probes tables there,
// and keeps one shared handle per open table. A path passes through splitAlias and
// isAcceptableName in resolve, which then asks a storage for the name as stored. storage() makes
// the choice between server and directory that listing, probing and opening share. The state held
// here lives behind m_state: handle() fills the registry, setBusyTimeoutMs walks it and forget()
// drops an entry. The registry has no lock of its own, so calls that touch it must not overlap.
struct Session::State {
    // Weak, so that the registry never keeps a table's connection open by itself; the cursors and
    // frames that hold the handle do.
    std::map<TableRef, std::weak_ptr<TableHandle>> handles;
    file::DirectoryStorage files;
    // Null unless the aliases name a work server; the other methods test this pointer to learn
    // whether :WORK: is a database.
    std::unique_ptr<server::ServerStorage> server;
};

QueryWorkers QueryWorkers::ofMachine()
{
    constexpr unsigned Most = 16;
    QueryWorkers workers;
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that 1.
    workers.most = std::clamp(std::thread::hardware_concurrency(), 1U, Most);
    if (const char* given = std::getenv("VELTA_QUERY_WORKERS")) {
        const long count = std::strtol(given, nullptr, 10);
        // Text that is no number parses as 0 and, like 0 or a negative count, leaves the machine's
        // value in place. "4" gives 4 and "40" is cut to 16.
        if (count >= 1)
            workers.most = static_cast<unsigned>(std::min<long>(count, Most));
    }
    return workers;
}

Session::Session(Aliases aliases)
    : m_aliases(std::move(aliases))
    , m_state(std::make_unique<State>())
{
    // Reads m_aliases, not the parameter, which has been moved from by now.
    if (m_aliases.workServer)
        m_state->server = std::make_unique<server::ServerStorage>(*m_aliases.workServer);
}

// Defined here, where State is complete, because the unique_ptr in the header can't delete an
// incomplete type.
Session::~Session() = default;

namespace {

// Makes a directory absolute and purely textually normal, so that one directory gets one spelling:
// "/a/./b/../c/" becomes "/a/c". Links are not followed, and a path that can't be made absolute
// comes back as given.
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

// Accepts a plain file name only, so that joining it to an alias's directory can't lead out of
// that directory. ".." is refused anywhere, even inside "A..B".
bool isAcceptableName(std::string_view name)
{
    if (name.empty() || name == ".")
        return false;
    if (name.find("..") != std::string_view::npos)
        return false;
    for (char c : name) {
        // The cast matters where char is signed: without it the bytes of a UTF-8 letter would be
        // negative and count as control characters.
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

// Whether a path lies in :WORK:, which a bare name does too. For ":WORK:X" the closing colon is at
// 5, so the four characters from 1 are compared. A leading colon without a closing one names no
// alias.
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
    // The rest is a view into the caller's path and lives only as long as that text. It may be
    // empty, as for ":PRIV:", which a listing needs and resolve refuses later.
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
    // A sequence cut off by the end of the text counts its lead byte alone, which also keeps the
    // loop below within bounds.
    if (at + length > text.size())
        return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

// Splits a text into upper-cased characters, so that '?' in a wildcard takes one whole code point
// and not one byte: C3 A9 is a single element.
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

// Orders without case first and by bytes on a tie, so that names differing only in case still have
// a fixed order: "A.DB" before "a.DB".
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
    // One extra row and column stand for the ends of name and pattern; only end against end
    // matches at first. A table instead of recursion keeps the cost at n times m, even with many
    // '*'.
    std::vector<std::vector<char>> matches(n + 1, std::vector<char>(m + 1, 0));
    matches[n][m] = 1;
    // Both loops run backwards because a cell needs the next pattern column and, for '*', the next
    // row of its own column.
    for (size_t j = m; j-- > 0;) {
        for (size_t i = n + 1; i-- > 0;) {
            const std::string& p = wanted[j];
            bool ok = false;
            if (p == "*") {
                // '*' either stops here, taking nothing more, or takes one character and stays in
                // force.
                ok = matches[i][j + 1] || (i < n && matches[i + 1][j]);
            } else if (p == "?") {
                // With "*.db?" against "NAME.DB", the '?' meets the end of the name and matches
                // nothing; against "NAME.DBF" it takes the F. Within a stem, away from a dot, it
                // must take a character.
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
    if (m_state->server)
        return m_aliases.workServer->label;
    return absoluteDirectory(m_aliases.work).string();
}

// A table marked as the server's goes to the file storage when no server is configured. The
// reference returned belongs to the session's state and ends with it.
Storage& Session::storage(const TableRef& table) const
{
    if (table.home() == TableRef::Home::Server && m_state->server)
        return *m_state->server;
    return m_state->files;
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
    // Any dot counts as an extension: "ORDERS" becomes "ORDERS.DB", while "ORDERS.X" stays as
    // written.
    if (resolved.fileName.find('.') == std::string::npos)
        resolved.fileName += defaultExtension;

    // Must come before the lookup below, since table() and storage() both go by the home and the
    // directory set here.
    if (m_state->server && namesWork(path)) {
        resolved.home = TableRef::Home::Server;
        resolved.directory = m_aliases.workServer->label;
    }
    if (auto found = storage(resolved.table()).find(resolved.directory, resolved.fileName);
        found.ok()) {
        // Takes the spelling the storage holds, so that later references to the table use the same
        // name whatever case the user typed.
        resolved.fileName = std::move(*found);
        // Gone is an ordinary answer, leaving exists false and failure ok; another status is kept
        // so that the caller can tell "not there" from "could not ask".
        resolved.exists = true;
    } else if (!found.status().is(StatusCode::Gone)) {
        resolved.failure = found.status();
    }
    return resolved;
}

bool Session::enumDataBaseTables(
    std::vector<std::string>& names, std::string_view directory, std::string_view pattern) const
{
    // Cleared before anything can fail, so a false return leaves no names of an earlier listing.
    names.clear();
    TableRef place;
    // The colon is tested here because namesWork also accepts bare text, and in this method bare
    // text is a directory path and not a name in :WORK:.
    if (m_state->server
        && ((!directory.empty() && directory[0] == ':' && namesWork(directory)) || directory.empty()
            || directory == m_aliases.workServer->label)) {
        place = TableRef::inDatabase(m_aliases.workServer->label, {});
    } else if (!directory.empty() && directory[0] == ':') {
        const auto split = splitAlias(m_aliases, directory);
        // An alias must stand alone here: ":PRIV:" is listed, ":PRIV:SUB" is refused.
        if (!split || !split->second.empty())
            return false;
        place = TableRef::inDirectory(split->first, {});
    } else {
        place = TableRef::inDirectory(
            directory.empty() ? m_aliases.work : std::filesystem::path(directory), {});
    }
    auto listed = storage(place).list(place.place());
    if (!listed.ok())
        return false;
    for (auto& name : *listed) {
        if (matchesWildcard(name, pattern))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), lessWithoutCase);
    return true;
}

std::vector<bool> Session::opensAsTables(const std::vector<std::string>& paths) const
{
    std::vector<bool> opens;
    for (const Status& probed : probeTables(paths, m_busyTimeoutMs))
        opens.push_back(probed.ok());
    return opens;
}

// Answers in the order of `paths`, whatever order the storages are asked in. Paths that don't
// resolve or don't exist keep the initial Gone and never reach a storage.
std::vector<Status> Session::probeTables(const std::vector<std::string>& paths, int waitMs) const
{
    // Each storage checks its own tables at once.
    std::map<Storage*, std::vector<size_t>> byStorage;
    std::vector<TableRef> tables(paths.size());
    std::vector<Status> opens(paths.size(), Status(StatusCode::Gone, "no such table"));
    for (size_t i = 0; i < paths.size(); ++i) {
        auto resolved = resolve(paths[i]);
        if (!resolved || !resolved->exists)
            continue;
        tables[i] = resolved->table();
        // Keeps positions, not tables: if paths 0 and 2 are files and 1 is on the server, the file
        // storage's second answer goes back to position 2.
        byStorage[&storage(tables[i])].push_back(i);
    }
    for (const auto& [home, indexes] : byStorage) {
        std::vector<TableRef> asked;
        for (size_t i : indexes)
            asked.push_back(tables[i]);
        // The storage must give one answer per table asked, in the order asked, as they are
        // matched by position.
        const std::vector<Status> answers = home->probeTables(asked, waitMs);
        for (size_t k = 0; k < indexes.size(); ++k)
            opens[indexes[k]] = answers[k];
    }
    return opens;
}

// Returns the live handle when it still stands for the same table, else opens a new one and
// registers it. Users of a handle that no longer does keep theirs until they release it.
StatusOr<std::shared_ptr<TableHandle>> Session::handle(const TableRef& table)
{
    auto& slot = m_state->handles[table];
    if (auto existing = slot.lock()) {
        if (existing->isSameTable())
            return existing;
    }
    auto opened = storage(table).open(table, m_busyTimeoutMs);
    // A failed open leaves the slot empty, and the sweep below then removes it. The sweep must
    // come last, since `slot` refers into the map and may dangle afterwards.
    slot = opened.ok() ? *opened : nullptr;
    // Drop the entries of handles that every user has released.
    std::erase_if(m_state->handles, [](const auto& entry) { return entry.second.expired(); });
    return opened;
}

void Session::setBusyTimeoutMs(int ms)
{
    // Stored for the handles opened later, then passed on to the live ones and to the server.
    m_busyTimeoutMs = ms;
    for (auto& [table, weak] : m_state->handles) {
        if (auto handle = weak.lock())
            handle->connection().setBusyTimeout(ms);
    }
    if (m_state->server)
        m_state->server->setBusyTimeout(ms);
}

void Session::keepToOneConnection()
{
    m_state->files.keepToOneConnection();
    if (m_state->server)
        m_state->server->keepToOneConnection();
}

void Session::forget(const TableRef& table)
{
    // Removes only the weak entry, so the next handle() call opens the table afresh.
    m_state->handles.erase(table);
}

} // namespace host::data

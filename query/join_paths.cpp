// The shortest paths of links between the included tables: a breadth-first search over
// the catalogued tables, each pair with join field pairs an edge, the tables met in
// catalogue order, from every table already joined to the first at once.
#include "query/join_paths.h"

#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/qbe/query.h"
#include "query/cursor_rows.h"
#include "query/names.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace query {

namespace {

/// "A.DB", "A.DB and B.DB", "A.DB, B.DB and C.DB".
std::string listed(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

/// The catalogued tables in catalogue order, and the pairs of them that join.
struct LinkGraph {
    std::vector<std::string> tables;
    std::map<std::string, std::size_t> order;
    std::vector<std::vector<std::size_t>> neighbours; // in catalogue order

    bool read(host::data::Session& session)
    {
        host::data::TCursor catalogue(session);
        host::data::TCursor links(session);
        host::data::TCursor joins(session);
        if (!catalogue.open(VeltaTablesName) || !links.open(LinksTableName)
            || !joins.open(JoinsTableName))
            return false;
        forEachRow(catalogue, [&] {
            const std::string name = textOf(catalogue, tables::TblName);
            if (order.emplace(name, tables.size()).second)
                tables.push_back(name);
        });
        neighbours.resize(tables.size());
        std::set<int64_t> joined;
        forEachRow(joins, [&] { joined.insert(joins.value(tables::Seq).integer()); });
        forEachRow(links, [&] {
            auto first = order.find(textOf(links, tables::TblName1));
            auto second = order.find(textOf(links, tables::TblName2));
            if (first == order.end() || second == order.end()
                || !joined.contains(links.value(tables::Seq).integer()))
                return;
            neighbours[first->second].push_back(second->second);
            neighbours[second->second].push_back(first->second);
        });
        for (auto& list : neighbours) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        return true;
    }
};

/// The tables that `from` reaches through links, nearest first (`from` among them).
std::vector<std::size_t> reachedFrom(const LinkGraph& graph, std::vector<std::size_t> from)
{
    std::vector<bool> seen(graph.tables.size(), false);
    for (std::size_t t : from)
        seen[t] = true;
    for (std::size_t at = 0; at < from.size(); ++at) {
        for (std::size_t next : graph.neighbours[from[at]]) {
            if (!seen[next]) {
                seen[next] = true;
                from.push_back(next);
            }
        }
    }
    return from;
}

/// True when a field named `name` that two tables have may well join them: one that
/// names a row by its number or code ("AlbumId", "album_id", "ID"), or a key's.
bool joinsLikeAKey(const std::string& name, bool inKey)
{
    const std::string lower = host::toLower(name);
    return inKey || (lower.size() >= 2 && lower.compare(lower.size() - 2, 2, "id") == 0);
}

/// Where no path joins the two sides: the nearest pair of tables, one of each side, that
/// have a field of one name that joins like a key, told as the link that would join them
/// and the tables it would bring in ("ALBUM.DB would join them, with a link of ALBUM.DB
/// and TRACK.DB on AlbumId"); empty when no such pair is among the tables nearest to
/// each side.
std::string missingLink(host::data::Session& session, const LinkGraph& graph,
    const std::set<std::string>& joined, const std::vector<std::string>& included,
    const std::vector<std::string>& unreached)
{
    // A few tables of each side are looked at, so that a catalogue of thousands answers
    // at once.
    constexpr std::size_t Nearest = 32;
    std::vector<std::size_t> first, second;
    for (std::size_t t = 0; t < graph.tables.size(); ++t) {
        const std::string& name = graph.tables[t];
        if (joined.contains(name))
            first.push_back(t);
        else if (std::find(unreached.begin(), unreached.end(), name) != unreached.end())
            second.push_back(t);
    }
    first = reachedFrom(graph, first);
    second = reachedFrom(graph, second);
    first.resize(std::min(first.size(), Nearest));
    second.resize(std::min(second.size(), Nearest));
    // The fields of each table that may join it, with whether they are of its key.
    std::map<std::size_t, std::map<std::string, bool>> fieldsOf;
    const auto fields = [&](std::size_t t) -> const std::map<std::string, bool>& {
        auto [found, added] = fieldsOf.try_emplace(t);
        host::data::Table table(session);
        if (added && table.attach(":WORK:" + graph.tables[t])) {
            const auto schema = table.schema();
            for (const auto& field : schema.fields) {
                found->second[field.name]
                    = std::find(schema.key.begin(), schema.key.end(), field.name)
                    != schema.key.end();
            }
        }
        return found->second;
    };
    // Pairs by how far apart their tables are from the sides, nearest first.
    for (std::size_t distance = 0; distance + 1 < first.size() + second.size(); ++distance) {
        for (std::size_t a = 0; a <= distance && a < first.size(); ++a) {
            const std::size_t b = distance - a;
            if (b >= second.size())
                continue;
            const std::string& one = graph.tables[first[a]];
            const std::string& other = graph.tables[second[b]];
            for (const auto& [field, inKey] : fields(first[a])) {
                const auto& theirs = fields(second[b]);
                const auto same = theirs.find(field);
                if (same == theirs.end() || !joinsLikeAKey(field, inKey || same->second))
                    continue;
                std::vector<std::string> bridges;
                for (const std::string* table : {&one, &other}) {
                    if (std::find(included.begin(), included.end(), *table) == included.end())
                        bridges.push_back(*table);
                }
                const std::string link = one + " and " + other + " on " + field
                    + " (Define Multi-Tables Links, or velta link " + one + " " + other + " --on "
                    + field + "=" + field + ")";
                if (bridges.empty())
                    return one + " and " + other + " have no join fields: link " + link;
                return listed(bridges) + " would join them, with a link of " + link;
            }
        }
    }
    return {};
}

} // namespace

JoinPaths findJoinPaths(host::data::Session& session, const std::vector<std::string>& tables,
    const std::vector<LinkEntry>& entries)
{
    JoinPaths paths;
    if (tables.size() < 2)
        return paths;
    // The groups of included tables that the entries join already.
    std::vector<std::size_t> group(tables.size());
    std::iota(group.begin(), group.end(), std::size_t {0});
    const auto root = [&](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    const auto indexOf = [&](const std::string& name) {
        return static_cast<std::size_t>(
            std::find(tables.begin(), tables.end(), name) - tables.begin());
    };
    for (const auto& entry : entries) {
        const std::size_t a = indexOf(entry.leftTable), b = indexOf(entry.rightTable);
        if (a < tables.size() && b < tables.size())
            group[root(a)] = root(b);
    }
    std::set<std::string> joined; // to the first table
    const auto joinGroupOf = [&](std::size_t i) {
        const std::size_t r = root(i);
        for (std::size_t k = 0; k < tables.size(); ++k) {
            if (root(k) == r)
                joined.insert(tables[k]);
        }
    };
    joinGroupOf(0);

    LinkGraph graph;
    if (!graph.read(session))
        return paths;
    while (joined.size() < std::set<std::string>(tables.begin(), tables.end()).size()) {
        // From every joined table at once, in catalogue order, to the nearest included
        // table that is not joined yet.
        constexpr std::size_t None = static_cast<std::size_t>(-1);
        std::vector<std::size_t> from(graph.tables.size(), None);
        std::vector<std::size_t> queue;
        for (std::size_t t = 0; t < graph.tables.size(); ++t) {
            if (joined.contains(graph.tables[t])) {
                from[t] = t;
                queue.push_back(t);
            }
        }
        std::size_t reached = None;
        for (std::size_t at = 0; at < queue.size() && reached == None; ++at) {
            for (std::size_t next : graph.neighbours[queue[at]]) {
                if (from[next] != None)
                    continue;
                from[next] = queue[at];
                const std::size_t included = indexOf(graph.tables[next]);
                if (included < tables.size()) {
                    reached = next;
                    break;
                }
                queue.push_back(next);
            }
        }
        if (reached == None)
            break;
        std::vector<std::string> through;
        std::size_t at = from[reached];
        for (; from[at] != at; at = from[at])
            through.insert(through.begin(), graph.tables[at]);
        paths.notes.push_back(graph.tables[at] + " joined to " + graph.tables[reached] + " through "
            + listed(through));
        for (const auto& bridge : through) {
            paths.bridges.push_back(bridge);
            joined.insert(bridge);
        }
        joinGroupOf(indexOf(graph.tables[reached]));
    }
    std::vector<std::string> linked, unreached;
    for (const auto& table : tables) {
        if (std::find(linked.begin(), linked.end(), table) != linked.end()
            || std::find(unreached.begin(), unreached.end(), table) != unreached.end())
            continue;
        (joined.contains(table) ? linked : unreached).push_back(table);
    }
    if (!unreached.empty()) {
        paths.refusal = "No path of links joins " + listed(linked) + " to " + listed(unreached);
        const std::string missing = missingLink(session, graph, joined, tables, unreached);
        paths.refusal += missing.empty() ? "." : ": " + missing + ".";
        paths.bridges.clear();
        paths.notes.clear();
    }
    return paths;
}

bool composeJoined(QueryComposer& composer, const ComposerHooks& hooks,
    host::data::Session& session, JoinPaths& paths)
{
    paths = JoinPaths {};
    if (!composer.compose(hooks))
        return false;
    if (composer.hasLineBreak() || composer.uniqueTables().size() < 2)
        return true;
    host::qbe::Query query(session);
    if (query.readFromString(composer.text())
        || query.lastError().code != host::qbe::ErrorCode::UnrelatedQuestions)
        return true;
    paths = findJoinPaths(session, composer.uniqueTables(), composer.linkEntries());
    if (paths.bridges.empty())
        return true;
    // The boxes of the selection's own pairs were shown the first time.
    ComposerHooks quiet = hooks;
    quiet.msgStop = [](std::string_view, std::string_view) {};
    return composer.compose(quiet, paths.bridges);
}

} // namespace query

// Reading another program's SQLite database into tables: its schema through SQLite's own
// pragmas, the types that must hold before a row is copied (given ones, the key's, those
// of the fields foreign keys join, each group of joined fields of one type), whether its
// key can be kept, then the bulk copy of its rows.
#include "host/data/import/sqlite_import.h"

#include "host/base/field_names.h"
#include "host/base/text.h"
#include "host/data/file/table_format.h"
#include "host/data/import/sqlite_copy.h"
#include "host/data/import/sqlite_types.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace host::data {

namespace {

/// A field of the database: its table's name and its index there.
using FieldAt = std::pair<std::string, int>;

// The field's table must be among `tables`, as the lookup is used without a test. The fields in
// the import's groups meet this, since they are made from tables found there.
std::string fieldName(const FieldAt& field, const std::vector<SourceTable>& tables)
{
    const SourceTable* table = findSourceTable(tables, field.first);
    return field.first + "." + table->columns[static_cast<size_t>(field.second)].name;
}

std::string listed(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

// `open` fills the file, the connection, the tables, the keys and the groups; `giveType` then adds
// to `given`, and `run` reads all of it and adds to `scans`. Fields are kept as a table name and a
// column index, and a copy plan points into `tables`, so `tables` must not change once the groups
// are made.
struct DatabaseImport::Impl {
    Impl(Session& s, ImportOptions o)
        : session(s)
        , options(std::move(o))
        , reading(options)
    {
    }
    std::string where(const SourceTable& table) const
    {
        return file.string() + ": table " + table.name + ": ";
    }
    /// Puts the fields that foreign keys join to each other into groups.
    void groupJoinedFields();
    /// The values of `columns` of `table` read whole, for those not read yet.
    Status scanColumns(const SourceTable& table, const std::vector<int>& columns);
    /// The type of a field given or read whole.
    ColumnType ownType(const FieldAt& field) const;
    /// The types that hold before the copy of `table`, by field, with their notes.
    Status settleTypes(const SourceTable& table, std::vector<std::optional<ColumnType>>& settled);
    /// The key the copy of `table` keeps: nullopt with the reason in `note` when the
    /// database's values repeat it.
    Status keptKey(const SourceTable& table, const std::vector<std::string>& key,
        std::vector<std::string>& kept, std::string& note);

    Session& session;
    ImportOptions options;
    // Built from the member `options`, so it must stay declared after it: members are initialised
    // in the order of their declaration.
    ImportReading reading;
    std::filesystem::path file;
    std::unique_ptr<sql::SqliteConnection> db;
    std::vector<SourceTable> tables;
    std::vector<ForeignKey> keys;
    // The types set by `giveType`, under the database's own spelling of the table. The cell's
    // `key` flag marks a field of the key.
    std::map<FieldAt, CsvHeaderCell> given;
    // Kept from one `run` to the next, so a field that joins several imported tables is read whole
    // only once.
    std::map<FieldAt, ValueScan> scans;
    // The index in `groups` of a joined field; a field that no foreign key joins has no entry.
    std::map<FieldAt, size_t> groupOf;
    std::vector<std::vector<FieldAt>> groups; // the fields of each, in the order met
    // A group also holds fields linked only through a third one. This set tells the direct
    // partners apart, for the note that names one.
    std::set<std::pair<FieldAt, FieldAt>> joins; // the pairs of the foreign keys, both ways
};

// A union-find over the fields of the foreign keys. With orders.cust and invoices.cust both
// pointing to customers.id, the first key makes customers.id node 0 and orders.cust node 1 under
// it, the second puts invoices.cust as node 2 under 0, and the three come out as one group.
void DatabaseImport::Impl::groupJoinedFields()
{
    std::vector<FieldAt> fields;
    std::map<FieldAt, size_t> index;
    std::vector<size_t> parent;
    // The number of a field, given out when it is first met. `fields` and `parent` grow together,
    // and a new node is its own parent, which is what marks a root.
    const auto node = [&](const FieldAt& field) {
        auto [found, added] = index.emplace(field, fields.size());
        if (added) {
            fields.push_back(field);
            parent.push_back(parent.size());
        }
        return found->second;
    };
    // Follows the parents up to the root, pointing each node passed at its grandparent so that
    // later walks are shorter: with 3 under 2 under 1, a walk from 3 puts 3 directly under 1.
    const auto root = [&parent](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (const auto& key : keys) {
        const SourceTable* child = findSourceTable(tables, key.table);
        const SourceTable* parentTable = findSourceTable(tables, key.parent);
        // SQLite accepts a foreign key whose parent table does not exist; such a key joins nothing
        // here.
        if (!child || !parentTable)
            continue;
        for (size_t i = 0; i < key.fields.size(); ++i) {
            const int from = child->columnIndex(key.fields[i]);
            const int to = parentTable->columnIndex(key.parentFields[i]);
            // Only this pair is skipped; the other pairs of the key still join their fields.
            if (from < 0 || to < 0)
                continue;
            const FieldAt a {child->name, from}, b {parentTable->name, to};
            joins.insert({a, b});
            joins.insert({b, a});
            // The right side is evaluated first, so `node(b)`, which may grow `parent`, is done
            // before the left side takes a reference into it. It also means that the parent's
            // field is numbered before the child's.
            parent[root(node(a))] = root(node(b));
        }
    }
    // Roots are scattered node numbers; this gives them group indexes 0, 1, 2 in the order their
    // first field was met.
    std::map<size_t, size_t> groupOfRoot;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto [found, added] = groupOfRoot.emplace(root(i), groups.size());
        if (added)
            groups.emplace_back();
        groups[found->second].push_back(fields[i]);
        groupOf[fields[i]] = found->second;
    }
}

// Leaves out fields with a given type, which need no reading, fields scanned before, and repeats
// within `columns`: `settleTypes` lists a field twice when it is both in the key and in a group.
Status DatabaseImport::Impl::scanColumns(const SourceTable& table, const std::vector<int>& columns)
{
    std::vector<int> open;
    for (int column : columns) {
        if (!scans.count({table.name, column}) && !given.count({table.name, column})
            && std::find(open.begin(), open.end(), column) == open.end())
            open.push_back(column);
    }
    if (open.empty())
        return {};
    // One scan per open column, so that a single pass over the table serves them all.
    std::vector<ValueScan> seen(open.size(), ValueScan(reading));
    const std::string from = " FROM " + sql::quoteIdentifier(table.name);
    // Only when the rowid is the one column open: with others to read, the whole table is gone
    // through anyway.
    if (table.rowidKey && open.size() == 1
        && table.columns[static_cast<size_t>(open[0])].keyPosition > 0) {
        // The rowid's ends are at hand in its b-tree.
        const std::string name
            = sql::quoteIdentifier(table.columns[static_cast<size_t>(open[0])].name);
        auto ends = db->prepare("SELECT min(" + name + "), max(" + name + ")" + from);
        if (!ends.ok())
            return ends.status();
        // An aggregate without GROUP BY gives a row even for an empty table, so anything else is a
        // failure.
        if ((*ends)->step() != sql::Statement::Step::Row)
            return (*ends)->status();
        // A blank minimum means an empty table: the scan stays without values and the declared
        // type decides. Otherwise the two ends give the range and the width, and the count of 1
        // only says that there are values. Keys from 3 to 1200 give low 3, high 1200 and width 4.
        if (!(*ends)->column(0).isBlank())
            seen[0].seeWholeNumbers((*ends)->column(0).integer(), (*ends)->column(1).integer(), 1);
    } else {
        std::string select;
        for (int column : open)
            select += (select.empty() ? "" : ", ")
                + sql::quoteIdentifier(table.columns[static_cast<size_t>(column)].name);
        // The columns are selected in the order of `open`, so result column i belongs to
        // `seen[i]`.
        auto rows = db->prepare("SELECT " + select + from);
        if (!rows.ok())
            return rows.status();
        while (true) {
            const auto step = (*rows)->step();
            if (step == sql::Statement::Step::Error)
                return (*rows)->status();
            if (step == sql::Statement::Step::Done)
                break;
            for (size_t i = 0; i < open.size(); ++i)
                seen[i].see((*rows)->column(static_cast<int>(i)));
        }
    }
    // Stored only after the whole read succeeded, so a failure never leaves a partial scan that a
    // later call would take for a full one.
    for (size_t i = 0; i < open.size(); ++i)
        scans.emplace(FieldAt {table.name, open[i]}, std::move(seen[i]));
    return {};
}

// The type of the field by itself, before its group is looked at. A given type wins over a scan. A
// field with neither makes `scans.at` throw, so `scanColumns` must have run for it.
ColumnType DatabaseImport::Impl::ownType(const FieldAt& field) const
{
    if (auto found = given.find(field); found != given.end()) {
        ColumnType type;
        type.field = *found->second.field;
        return type;
    }
    const SourceTable* table = findSourceTable(tables, field.first);
    const SourceColumn& column = table->columns[static_cast<size_t>(field.second)];
    return scans.at(field).type(column, field.first + "." + column.name);
}

// Works in two passes: first every needed field is read whole, then the types are worked out,
// since the common type of a group needs the scans of all its members. A field that is not given,
// joined or in the key stays nullopt, and the copy types it from its rows.
Status DatabaseImport::Impl::settleTypes(
    const SourceTable& table, std::vector<std::optional<ColumnType>>& settled)
{
    settled.assign(table.columns.size(), std::nullopt);
    // What must be read whole first, table by table.
    std::map<std::string, std::vector<int>> toScan;
    for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
        const FieldAt field {table.name, i};
        // Key fields are read whole even when nothing joins them, because `run` checks the key's
        // types before the copy and takes each of them as settled.
        if (table.columns[static_cast<size_t>(i)].keyPosition > 0)
            toScan[table.name].push_back(i);
        // The whole group is needed, including members in tables that are not imported. Collecting
        // by table name lets each table be read once for all its fields.
        if (auto group = groupOf.find(field); group != groupOf.end()) {
            for (const auto& member : groups[group->second])
                toScan[member.first].push_back(member.second);
        }
    }
    for (const auto& [name, columns] : toScan) {
        if (Status scanned = scanColumns(*findSourceTable(tables, name), columns); !scanned.ok())
            return scanned;
    }
    for (int i = 0; i < static_cast<int>(table.columns.size()); ++i) {
        const FieldAt field {table.name, i};
        const bool isGiven = given.count(field) > 0;
        const auto group = groupOf.find(field);
        // The test of `scans` lets through the key fields that are neither given nor joined.
        if (!isGiven && group == groupOf.end() && !scans.count(field))
            continue;
        ColumnType type = ownType(field);
        // A given type is kept as it is, even if it differs from the rest of the group, yet it
        // still counts in the common type of the other members.
        if (group != groupOf.end() && !isGiven) {
            std::vector<JoinedField> members;
            for (const auto& member : groups[group->second]) {
                const auto scan = scans.find(member);
                // The width matters when numbers and text must share a type: a whole-number field
                // up to 1200 (width 4) joined to an A3 field makes A4. A given field without a
                // scan passes 0, and a given A brings its width in its type.
                members.push_back({member.first, {}, ownType(member).field,
                    scan == scans.end() ? 0 : scan->second.width(), given.count(member) > 0});
            }
            FieldDef common = commonType(members);
            // `commonType` returns the first member's name. The field must keep its own, and the
            // comparison below is then about the type alone.
            common.name = type.field.name;
            if (common != type.field) {
                // Named after a field it joins directly, one of the common type if it can.
                std::string partner;
                // The first direct partner is taken, then replaced by any later one whose own type
                // is already the common type, so the last such partner is named. Each field of a
                // group has at least one direct partner, so the name is never empty.
                for (const auto& member : groups[group->second]) {
                    if (!joins.count({field, member}))
                        continue;
                    if (partner.empty() || ownType(member).field.type == common.type)
                        partner = fieldName(member, tables);
                }
                type.field = common;
                type.note = "as " + partner + ", which a foreign key joins it to";
            }
        }
        settled[static_cast<size_t>(i)] = std::move(type);
    }
    return {};
}

// Succeeds also when the key has to go: `kept` is then empty and `note` says why. A failed status
// means only that the database could not be read.
Status DatabaseImport::Impl::keptKey(const SourceTable& table, const std::vector<std::string>& key,
    std::vector<std::string>& kept, std::string& note)
{
    kept = key;
    note.clear();
    // For other keys SQLite itself refuses repeats, so no query is spent on them.
    if (key.empty() || !table.keyMayRepeat)
        return {};
    // Blanks in a key are as many keys for SQLite: rows may repeat one.
    std::string fields;
    for (const auto& name : key)
        fields += (fields.empty() ? "" : ", ") + sql::quoteIdentifier(name);
    // GROUP BY puts blanks together, though SQLite's unique keys treat them as different. The
    // inner query counts the rows of each repeated key and the outer one adds them up: (1, blank)
    // three times and (2, blank) twice make 5.
    auto repeats = db->prepare("SELECT sum(n) FROM (SELECT count(*) AS n FROM "
        + sql::quoteIdentifier(table.name) + " GROUP BY " + fields + " HAVING count(*) > 1)");
    if (!repeats.ok())
        return repeats.status();
    if ((*repeats)->step() != sql::Statement::Step::Row)
        return (*repeats)->status();
    const Value rows = (*repeats)->column(0);
    // The sum over no groups is NULL: no key repeats, and `kept` stays the full key.
    if (rows.isBlank())
        return {};
    kept.clear();
    note = "no key: " + std::to_string(rows.integer()) + " rows repeat the key " + listed(key)
        + ", with blanks in it, which SQLite allows and a Velta key does not";
    return {};
}

DatabaseImport::DatabaseImport(Session& session, ImportOptions options)
    : m_impl(std::make_unique<Impl>(session, std::move(options)))
{
}

// Defined here because destroying the `unique_ptr` needs the complete `Impl`, which the header
// only declares.
DatabaseImport::~DatabaseImport() = default;

bool DatabaseImport::open(const std::filesystem::path& file, std::string& error)
{
    auto& impl = *m_impl;
    impl.file = file;
    auto opened = sql::SqliteConnection::open(file, sql::OpenMode::ReadOnly);
    if (!opened.ok()) {
        error = file.string() + ": " + opened.status().message();
        return false;
    }
    impl.db = std::move(*opened);
    // Here success is the refusal: a file from which our own schema can be read is not a foreign
    // database.
    if (format::readSchema(*impl.db, "main").ok()) {
        error = file.string()
            + ": the file is a table already; copy it into the working directory to use it";
        return false;
    }
    if (Status read = readSourceSchema(*impl.db, impl.tables, impl.keys); !read.ok()) {
        error = file.string() + ": " + read.message();
        return false;
    }
    // Must follow the schema reading, which fills in the parent fields that foreign keys leave
    // out.
    impl.groupJoinedFields();
    return true;
}

std::vector<std::string> DatabaseImport::tableNames() const
{
    std::vector<std::string> names;
    for (const auto& table : m_impl->tables)
        names.push_back(table.name);
    return names;
}

std::string DatabaseImport::tableNamed(std::string_view table) const
{
    const SourceTable* found = findSourceTable(m_impl->tables, table);
    return found ? found->name : std::string();
}

std::vector<std::string> DatabaseImport::fieldNames(std::string_view table) const
{
    std::vector<std::string> names;
    if (const SourceTable* found = findSourceTable(m_impl->tables, table)) {
        for (const auto& column : found->columns)
            names.push_back(column.name);
    }
    return names;
}

const std::vector<ForeignKey>& DatabaseImport::foreignKeys() const
{
    return m_impl->keys;
}

bool DatabaseImport::check(std::string_view table, std::string& error) const
{
    const SourceTable* found = findSourceTable(m_impl->tables, table);
    if (!found) {
        error = m_impl->file.string() + ": the database has no table " + std::string(table);
        return false;
    }
    for (const auto& column : found->columns) {
        // The tests run from the most basic on and the first fault stands, so each field reports
        // one reason and the first bad field refuses the table.
        std::string fault
            = column.name.empty() ? "a field has no name" : queryFieldNameFault(column.name);
        if (fault.empty() && format::isReservedName(column.name))
            fault = "the name is kept for the table's own use";
        if (!fault.empty()) {
            error = m_impl->where(*found) + "field \"" + column.name + "\": " + fault
                + "; rename the column in the database, or leave the table out (--table names "
                  "the tables to import)";
            return false;
        }
    }
    return true;
}

bool DatabaseImport::giveType(
    std::string_view table, std::string_view field, std::string_view spec, std::string& error)
{
    const SourceTable* found = findSourceTable(m_impl->tables, table);
    // A missing table also gives -1, so one test catches both cases; the message tells them apart
    // by `found`.
    const int column = found ? found->columnIndex(field) : -1;
    if (column < 0) {
        error = "--type " + std::string(table) + "." + std::string(field) + "=" + std::string(spec)
            + ": " + m_impl->file.string() + " has no field " + std::string(field)
            + (found ? " in table " + found->name : " and no table " + std::string(table));
        return false;
    }
    const std::string name = found->columns[static_cast<size_t>(column)].name;
    auto cell = givenType(name, spec, error);
    if (!cell)
        return false;
    // Stored under the database's spelling and the column's index, so the lookups in `run` match
    // however the caller wrote the names. Giving a type again replaces the earlier one, and it
    // counts only for runs made afterwards.
    m_impl->given[{found->name, column}] = std::move(*cell);
    return true;
}

bool DatabaseImport::run(std::string_view tableName, std::string_view tablePath,
    ImportedTable& result, std::string& error)
{
    result = {};
    auto& impl = *m_impl;
    // Also ensures that the table exists, which the lookup below relies on.
    if (!check(tableName, error))
        return false;
    const SourceTable& table = *findSourceTable(impl.tables, tableName);
    const auto fail = [&](const Status& status) {
        error = impl.where(table) + status.message();
        return false;
    };

    CopyPlan plan;
    plan.table = &table;
    if (Status settled = impl.settleTypes(table, plan.settled); !settled.ok())
        return fail(settled);
    // The key: the fields given with a *, else the database's.
    std::vector<std::string> key;
    // One pass fills `options` in column order and collects the fields marked with a *. A given
    // key therefore has the order of the table's columns, not the order in which the types were
    // given.
    for (const auto& column : table.columns) {
        plan.options.push_back(table.name + "." + column.name);
        const auto found = impl.given.find({table.name, table.columnIndex(column.name)});
        if (found != impl.given.end() && found->second.key)
            key.push_back(column.name);
    }
    // A given key is never dropped for repeating: `keptKey` is not asked, and a KeyViolation from
    // the copy is reported as a failure.
    const bool keyGiven = !key.empty();
    if (!keyGiven)
        key = table.key();
    std::string keyNote;
    if (!keyGiven) {
        if (Status checked = impl.keptKey(table, key, plan.key, keyNote); !checked.ok())
            return fail(checked);
    } else {
        plan.key = key;
    }
    if (!plan.key.empty()) {
        // A memo or binary key: the table keeps the database's order instead. (The key's
        // fields are settled before the copy.)
        TableSchema schema;
        // The schema holds the key's fields alone, in key order, so a fault found here concerns
        // the key and not another field.
        for (const auto& name : plan.key)
            schema.fields.push_back(
                plan.settled[static_cast<size_t>(table.columnIndex(name))]->field);
        schema.key = plan.key;
        if (Status keyFault = format::validateSchema(schema); !keyFault.ok()) {
            keyNote = "no key: " + keyFault.message();
            plan.key.clear();
        }
    }

    Status copied = copyTable(*impl.db, impl.session, impl.reading, plan, tablePath,
        impl.options.replace, impl.options.dryRun, result);
    // Only a key taken from the database is given up. Without a key the second copy has nothing to
    // repeat, and there is no third attempt.
    if (copied.is(StatusCode::KeyViolation) && !keyGiven && !plan.key.empty()) {
        // Values that differ in the database and not once converted ("1" and 1).
        keyNote = "no key: rows repeat the key " + listed(plan.key)
            + " once its values are converted (" + copied.message() + ")";
        plan.key.clear();
        copied = copyTable(*impl.db, impl.session, impl.reading, plan, tablePath,
            impl.options.replace, impl.options.dryRun, result);
    }
    if (!copied.ok())
        return fail(copied);
    if (!keyNote.empty()) {
        // Uses `key`, since `plan.key` is empty by now. A note is set only where there was a key,
        // so `front` has an element. This has to wait for the copy, which fills the fields, and it
        // puts the key's note before the field's own: "no key: ...; as customers.id, ...".
        const int first = table.columnIndex(key.front());
        auto& note = result.fields[static_cast<size_t>(first)].note;
        note = keyNote + (note.empty() ? "" : "; " + note);
    }
    return true;
}

} // namespace host::data

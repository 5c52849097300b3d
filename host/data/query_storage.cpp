// Table schemas for the QBE engine, and the answer it writes: a new file with its own
// connection, the rows found in the one engine that holds every table or here over the
// tables read in place and the rows copied in, inserted in one statement, then flushed
// and renamed over the old answer.
#include "host/data/query_storage.h"

#include "host/data/answer_sql_internal.h"
#include "host/data/cursor/table_handle.h"
#include "host/data/file/answer_runs.h"
#include "host/data/file/directory_lock.h"
#include "host/data/file/file_table.h"
#include "host/data/file/output_file.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_files.h"
#include "host/data/file/table_format.h"
#include "host/data/import/staged_tables.h"
#include "host/data/storage.h"
#include "host/data/values/field_value.h"

#include <cerrno>
#include <map>
#include <set>
#include <system_error>

namespace host::data {

using sql::quoteIdentifier;

StatusOr<std::string> answerOrderBy(const AnswerWriter::Answer& answer)
{
    std::string orderBy;
    for (const AnswerWriter::SortColumn& sort : answer.order) {
        if (sort.column >= answer.rows.columns.size())
            return Status(
                StatusCode::Invalid, "no answer column " + std::to_string(sort.column + 1));
        orderBy += (orderBy.empty() ? " ORDER BY " : ", ") + std::to_string(sort.column + 1);
        if (sort.descending)
            orderBy += " DESC";
    }
    return orderBy;
}

std::string answerInsert(const AnswerWriter::Answer& answer)
{
    // The fields take the SELECT's columns in order.
    std::string fields;
    for (const FieldDef& field : answer.schema.fields)
        fields += (fields.empty() ? "" : ", ") + quoteIdentifier(field.name);
    return "INSERT INTO \"main\"." + quoteIdentifier(format::DataTable) + "(" + fields + ")";
}

StatusOr<TableSchema> readTableSchema(Session& session, const TableRef& table)
{
    return session.storage(table).readSchema(table, session.busyTimeoutMs());
}

bool isReservedFieldName(std::string_view name)
{
    return format::isReservedName(name);
}

StatusOr<std::vector<QuerySource>> querySources(
    Session& session, const std::vector<TableRef>& tables)
{
    // Each storage is asked once for all its tables, which then share its engine.
    std::map<Storage*, std::vector<std::size_t>> byStorage;
    for (std::size_t i = 0; i < tables.size(); ++i)
        byStorage[&session.storage(tables[i])].push_back(i);
    std::vector<QuerySource> sources(tables.size());
    for (const auto& [storage, indexes] : byStorage) {
        std::vector<TableRef> asked;
        for (std::size_t i : indexes)
            asked.push_back(tables[i]);
        auto found = storage->querySources(asked);
        if (!found.ok())
            return found.status();
        for (std::size_t k = 0; k < indexes.size(); ++k)
            sources[indexes[k]] = std::move((*found)[k]);
    }
    return sources;
}

const sql::Dialect& answerDialect()
{
    return sql::sqliteDialect();
}

AnswerWriter::AnswerWriter(Session& session)
    : m_session(session)
    , m_inWork(std::make_unique<file::ConnectionsInWork>())
{
}

AnswerWriter::~AnswerWriter()
{
    abandon();
}

void AnswerWriter::unwatch()
{
    if (!m_progress)
        return;
    m_progress->setInterrupt({});
    m_progress = nullptr;
    m_inWork->clear();
    // The handler that counts the rows would outlive what it counts into.
    if (m_connection)
        m_connection->setProgressHandler({});
}

void AnswerWriter::abandon()
{
    unwatch();
    m_sources.clear();
    m_attached.clear();
    m_moves.clear();
    m_functions.clear();
    m_connection.reset();
    removeCopies();
    m_written.reset();
    if (!m_temporary.empty())
        files::removeWithJournal(m_temporary);
    m_temporary.clear();
}

Status AnswerWriter::begin(
    const std::filesystem::path& answerFile, const std::vector<TableRef>& tables)
{
    abandon();
    // An answer named by a symbolic link replaces the table the link leads to; the link
    // stays. (What is no table, a FIFO or a device among them, the query refuses before.)
    auto target = files::outputTarget(answerFile);
    m_answer = target.ok() && !target->inPlace ? target->path : answerFile;
    m_named = answerFile;
    if (std::string refusal = files::creationRefusal(m_answer); !refusal.empty())
        return Status(StatusCode::Invalid, std::move(refusal));
    auto sources = querySources(m_session, tables);
    if (!sources.ok())
        return sources.status();
    m_sources = std::move(*sources);
    files::removeAbandonedTemporaries(m_answer.parent_path());
    m_temporary = files::temporaryBeside(m_answer);
    files::removeWithJournal(m_temporary);
    // An answer is its user's alone: made with no rights for others before SQLite fills it.
    if (!files::createPrivateFile(m_temporary))
        return systemError(errno, m_temporary.string());
    auto connection = sql::SqliteConnection::open(m_temporary, sql::OpenMode::Create);
    if (!connection.ok())
        return connection.status();
    m_connection = std::move(*connection);
    m_connection->setBusyTimeout(m_session.busyTimeoutMs());
    // The file is private until renamed and thrown away on any failure, and commit()
    // flushes it once: it needs neither a journal nor syncs while it is written. Sorts
    // beyond the page cache spill to temporary files instead of growing in memory.
    return m_connection->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                              "PRAGMA temp_store = FILE; PRAGMA cache_size = -32768;");
}

sql::FunctionHost& AnswerWriter::functions()
{
    return *m_connection;
}

Status AnswerWriter::addFunctions(FunctionMaker make)
{
    if (Status made = make(*m_connection); !made.ok())
        return made;
    m_functions.push_back(std::move(make));
    return {};
}

void AnswerWriter::interruptEngines()
{
    m_inWork->interruptAll();
}

Status AnswerWriter::watch(WorkProgress& progress)
{
    WorkProgress* counted = &progress;
    if (Status made = m_connection->createCounter(
            std::string(FoundRowCounter), [counted] { counted->addFoundRow(); });
        !made.ok())
        return made;
    m_progress = counted;
    // Every engine the work runs on stops: this one, those the tables live in, and the
    // workers that find parts of the answer. The connections are held from begin() to
    // the end, and a worker's is taken out of the work before it closes.
    m_inWork->clear();
    m_inWork->add(*m_connection);
    for (const QuerySource& source : m_sources) {
        if (source.engine)
            m_inWork->add(*source.engine);
    }
    progress.setInterrupt([this] { interruptEngines(); });
    return {};
}

Status AnswerWriter::write(const AnswerPlanner& answer, const StagePlanner& stage)
{
    if (Status found = answerInOneEngine(answer); !found.is(StatusCode::NotHere))
        return found;
    const std::size_t count = m_sources.size();
    // Past the limit, room is kept for the file of copies and a table being copied.
    const std::size_t inPlace = count <= MaxAttached ? count : MaxAttached - 2;
    std::vector<std::string> tables(count);
    std::size_t attached = 0;
    // A set of tables moved in together (velta sample, an import of several) is read as it
    // was before the move or after it: the files are opened while the moves wait, and once
    // open, a move no longer changes what they read. A move that a killed run left half
    // done is finished first. The workers that find parts of the answer open them before
    // the moves go on too.
    std::vector<files::DirectoryLock>& moves = m_moves;
    moves.clear();
    {
        std::set<std::filesystem::path> directories;
        for (const QuerySource& source : m_sources) {
            if (!source.engine)
                directories.insert(source.file.parent_path());
        }
        for (const auto& directory : directories)
            moves.push_back(StagedTables::readLock(directory));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const QuerySource& source = m_sources[i];
        if (source.engine || attached == inPlace) {
            if (Status staged = this->stage(i, stage, tables[i]); !staged.ok())
                return staged;
            continue;
        }
        // A join reads the pages of its tables many times over; one table is read once.
        const std::string alias = quoteIdentifier("s" + std::to_string(i + 1));
        if (Status read
            = m_connection->run("ATTACH DATABASE ?1 AS " + alias, {Value(source.file.string())});
            !read.ok())
            return read;
        if (count > 1) {
            if (Status mapped = m_connection->exec("PRAGMA " + alias + ".mmap_size = 1073741824");
                !mapped.ok())
                return mapped;
        }
        tables[i] = alias + "." + quoteIdentifier(format::DataTable);
        m_attached.push_back({alias, source.file});
        ++attached;
    }
    PlanTarget here {
        m_connection->dialect(), tables, m_progress ? FoundRowCounter : std::string_view(), {}, {}};
    auto planned = answer(here);
    if (!planned.ok())
        return planned.status();
    if (Status known = knowKeys(answer, here, *planned); !known.ok())
        return known;
    if (Status inParts = insertInParts(answer, here, *planned); !inParts.is(StatusCode::NotHere))
        return inParts;
    moves.clear();
    return insert(*planned, planned->rows.select, planned->rows.parameters);
}

Status AnswerWriter::answerInOneEngine(const AnswerPlanner& answer)
{
    Status elsewhere(StatusCode::NotHere, "the tables are not in one engine");
    if (m_sources.empty() || !m_sources.front().engine)
        return elsewhere;
    sql::Connection& engine = *m_sources.front().engine;
    std::vector<std::string> tables;
    for (const QuerySource& source : m_sources) {
        if (source.engine.get() != &engine)
            return elsewhere;
        tables.push_back(source.table);
    }
    auto planned = answer(PlanTarget {engine.dialect(), tables, {}, {}, {}});
    if (!planned.ok())
        return planned.status();
    // The engine finds the rows and sorts them as they are sorted here; they go into the
    // answer as they come (streamed: a cursor would cost the engine its parallel plans),
    // so that their rowids number them in answer order.
    const PlannedRows& rows = planned->rows;
    std::string orderBy;
    for (const SortColumn& sort : planned->order) {
        if (sort.column >= rows.columns.size() || sort.column >= planned->schema.fields.size())
            return Status(
                StatusCode::Invalid, "no answer column " + std::to_string(sort.column + 1));
        const FieldType type = planned->schema.fields[sort.column].type;
        const bool text = type == FieldType::Alpha || type == FieldType::Memo
            || type == FieldType::FormattedMemo;
        orderBy += (orderBy.empty() ? " ORDER BY " : ", ")
            + engine.dialect().orderTerm(
                "found." + quoteIdentifier(rows.columns[sort.column]), sort.descending, text);
    }
    const std::string found = "SELECT * FROM (" + rows.select + ") AS found" + orderBy;
    if (Status made = startAnswer(planned->schema); !made.ok())
        return made;
    std::string fields, marks;
    for (std::size_t i = 0; i < planned->schema.fields.size(); ++i) {
        fields += (i ? ", " : "") + quoteIdentifier(planned->schema.fields[i].name);
        marks += (i ? ", " : "") + m_connection->dialect().parameter(static_cast<int>(i + 1));
    }
    sql::Transaction transaction(*m_connection, sql::Transaction::Kind::Deferred);
    if (!transaction.active())
        return transaction.status();
    auto insert = m_connection->prepare("INSERT INTO \"main\"." + quoteIdentifier(format::DataTable)
        + "(" + fields + ") VALUES(" + marks + ")");
    if (!insert.ok())
        return insert.status();
    Status inserted;
    int64_t written = 0;
    const std::vector<FieldDef>& answerFields = planned->schema.fields;
    Status read = engine.forEachRow(found, rows.parameters, [&](const std::vector<Value>& row) {
        for (std::size_t i = 0; i < row.size(); ++i)
            (void)(*insert)->bindUncopied(static_cast<int>(i + 1), row[i]);
        if ((*insert)->step() != sql::Statement::Step::Done)
            inserted = (*insert)->status();
        (*insert)->reset();
        if (m_rows && inserted.ok()) {
            // As the answer's table reads them back.
            m_passed.resize(answerFields.size());
            for (std::size_t i = 0; i < answerFields.size() && i < row.size(); ++i)
                m_passed[i] = fromStored(answerFields[i], row[i]);
            inserted = m_rows->row(m_passed);
        }
        ++written;
        if (m_progress) {
            m_progress->addFoundRow();
            m_progress->setRows(written);
        }
        return inserted.ok() && !cancelled();
    });
    if (!inserted.ok())
        return inserted;
    if (cancelled())
        return Status(StatusCode::Cancelled, "the query was cancelled");
    if (!read.ok())
        return read;
    insert->reset();
    if (Status committed = transaction.commit(); !committed.ok())
        return committed;
    m_statement = rows.select;
    const TableSchema schema {planned->schema.fields, {}};
    return format::writeStatistics(
        *m_connection, "main", format::newLayout(schema), schema, written);
}

Status AnswerWriter::stage(std::size_t index, const StagePlanner& plan, std::string& table)
{
    const QuerySource& source = m_sources[index];
    if (Status opened = openCopies(); !opened.ok())
        return opened;
    const std::string name = "x" + std::to_string(index + 1);
    table = std::string(Copies) + "." + quoteIdentifier(name);
    if (!source.engine) {
        // A table past the attachment limit: attached alone, what the query needs of it
        // copied into a temporary table, detached.
        const std::string alias = "stage";
        if (Status read = m_connection->run(
                "ATTACH DATABASE ?1 AS " + quoteIdentifier(alias), {Value(source.file.string())});
            !read.ok())
            return read;
        auto staged = plan(index, m_connection->dialect(),
            quoteIdentifier(alias) + "." + quoteIdentifier(format::DataTable), true);
        Status made = staged.ok()
            ? m_connection->run(
                "CREATE TABLE " + table + " AS " + staged->rows.select, staged->rows.parameters)
            : staged.status();
        if (made.ok())
            made = indexFields(name, staged->indexed);
        Status detached = m_connection->exec("DETACH DATABASE " + quoteIdentifier(alias));
        return made.ok() ? detached : made;
    }
    // The engine finds the rows that can meet the conditions; what it can't weigh as we
    // do, it leaves to the query here, sending the fields of every row.
    auto staged = plan(index, source.engine->dialect(), source.table, true);
    if (staged.ok()) {
        Status copied = copyIn(*source.engine, staged->rows, std::string(Copies), name);
        if (!copied.is(StatusCode::NotHere))
            return copied.ok() ? indexFields(name, staged->indexed) : copied;
    } else if (!staged.status().is(StatusCode::NotHere)) {
        return staged.status();
    }
    auto whole = plan(index, source.engine->dialect(), source.table, false);
    if (!whole.ok())
        return whole.status();
    if (Status copied = copyIn(*source.engine, whole->rows, std::string(Copies), name);
        !copied.ok())
        return copied;
    return indexFields(name, whole->indexed);
}

Status AnswerWriter::openCopies()
{
    if (!m_copies.empty())
        return {};
    m_copies = files::temporaryBeside(m_answer);
    files::removeWithJournal(m_copies);
    if (Status attached = m_connection->run(
            "ATTACH DATABASE ?1 AS " + std::string(Copies), {Value(m_copies.string())});
        !attached.ok())
        return attached;
    m_attached.push_back({std::string(Copies), m_copies});
    const std::string copies(Copies);
    return m_connection->exec(
        "PRAGMA " + copies + ".journal_mode = OFF; PRAGMA " + copies + ".synchronous = OFF;");
}

void AnswerWriter::removeCopies()
{
    if (!m_copies.empty())
        files::removeWithJournal(m_copies);
    m_copies.clear();
}

Status AnswerWriter::copyIn(sql::Connection& engine, const PlannedRows& rows,
    const std::string& schema, const std::string& name)
{
    std::string columns, marks;
    for (std::size_t i = 0; i < rows.columns.size(); ++i) {
        columns += (i ? ", " : "") + quoteIdentifier(rows.columns[i]);
        marks += (i ? ", " : "") + m_connection->dialect().parameter(static_cast<int>(i + 1));
    }
    // In a transaction of its own, so that a refused statement leaves no table behind.
    sql::Transaction transaction(*m_connection, sql::Transaction::Kind::Deferred);
    if (!transaction.active())
        return transaction.status();
    const std::string table = schema + "." + quoteIdentifier(name);
    if (Status made = m_connection->exec("CREATE TABLE " + table + "(" + columns + ")"); !made.ok())
        return made;
    auto insert = m_connection->prepare("INSERT INTO " + table + " VALUES(" + marks + ")");
    if (!insert.ok())
        return insert.status();
    Status inserted;
    Status read
        = engine.forEachRow(rows.select, rows.parameters, [&](const std::vector<Value>& row) {
              for (std::size_t i = 0; i < row.size(); ++i)
                  (void)(*insert)->bind(static_cast<int>(i + 1), row[i]);
              if ((*insert)->step() != sql::Statement::Step::Done)
                  inserted = (*insert)->status();
              (*insert)->reset();
              return inserted.ok() && !cancelled();
          });
    if (!inserted.ok())
        return inserted;
    if (cancelled())
        return Status(StatusCode::Cancelled, "the query was cancelled");
    if (!read.ok())
        return read;
    insert->reset();
    return transaction.commit();
}

Status AnswerWriter::indexFields(const std::string& name, const std::vector<std::string>& fields)
{
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (Status made = m_connection->exec("CREATE INDEX " + std::string(Copies) + "."
                + quoteIdentifier(name + "_" + std::to_string(f)) + " ON " + quoteIdentifier(name)
                + "(" + quoteIdentifier(fields[f]) + ")");
            !made.ok())
            return made;
    }
    return {};
}

Status AnswerWriter::insert(
    const Answer& answer, const std::string& select, const std::vector<Value>& parameters)
{
    auto orderBy = answerOrderBy(answer);
    if (!orderBy.ok())
        return orderBy.status();
    if (Status made = format::writeSchema(*m_connection, "main", answer.schema); !made.ok())
        return made;
    // The rows go in in answer order, so that their rowids number them: the answer's table
    // order is its rowid order.
    const std::string statement = answerInsert(answer) + " " + select + *orderBy;
    if (m_statement.empty())
        m_statement = statement;
    // While the work is watched, the rowid of the row inserted last counts the rows
    // written so far.
    if (m_progress) {
        WorkProgress* counted = m_progress;
        sql::SqliteConnection* connection = m_connection.get();
        connection->setLastInsertRowId(0);
        connection->setProgressHandler(
            [counted, connection] { counted->setRows(connection->lastInsertRowId()); });
    }
    Status inserted = m_connection->run(statement, parameters);
    if (m_progress) {
        m_connection->setProgressHandler({});
        if (inserted.ok())
            m_progress->setRows(m_connection->changes());
    }
    if (!inserted.ok())
        return inserted;
    const TableSchema schema {answer.schema.fields, {}};
    return format::writeStatistics(
        *m_connection, "main", format::newLayout(schema), schema, m_connection->changes());
}

Status AnswerWriter::commit()
{
    unwatch();
    m_connection.reset();
    removeCopies();
    m_sources.clear();
    if (!files::syncFile(m_temporary)) {
        abandon();
        return Status(StatusCode::Io, "The new answer could not be flushed to disk.");
    }
    // Open before the rename: from then on the path may name another writer's answer.
    auto written = FileTable::open(TableRef::file(m_temporary), m_session.busyTimeoutMs());
    if (!written.ok()) {
        abandon();
        return written.status();
    }
    m_written = std::move(*written);
    if (!files::renameOver(m_temporary, m_answer)) {
        Status failed(StatusCode::Io, std::error_code(errno, std::generic_category()).message());
        abandon();
        return failed;
    }
    m_temporary.clear();
    m_written->renamed(TableRef::file(m_answer));
    files::syncDirectory(m_answer.parent_path());
    m_session.forget(TableRef::file(m_answer));
    if (m_named != m_answer)
        m_session.forget(TableRef::file(m_named));
    return {};
}

} // namespace host::data

// What an engine that plans SQL of its own (the QBE engine) needs of the table engine: a
// table's schema, and an answer written whole into a new file that replaces the old answer
// in one rename. The planner writes SQL for whichever engine is to run it, through that
// engine's dialect; where the rows are found (in the one engine that holds every table,
// or here over the tables read in place and the rows copied in from elsewhere) is decided
// here, from what the storages offer, and a storage that can't run a statement says so.
#pragma once

#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/data/sql/functions.h"
#include "host/data/sql/sql.h"
#include "host/data/table_ref.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

struct QuerySource;
namespace sql {
class SqliteConnection;
}
namespace file {
class ConnectionsInWork;
struct AttachedFile;
} // namespace file
namespace files {
class DirectoryLock;
} // namespace files

/// The table's schema, read without keeping it open.
StatusOr<TableSchema> readTableSchema(Session& session, const TableRef& table);

/// True for a name that no field may have: the table engine keeps it for itself.
bool isReservedFieldName(std::string_view name);

/// How one query reads each of `tables`, whatever their storages.
StatusOr<std::vector<QuerySource>> querySources(
    Session& session, const std::vector<TableRef>& tables);

/// The terms of the engine that writes answers, in which every function of the planner's
/// own is at hand: a statement planned in them fits its fields wherever it then runs.
const sql::Dialect& answerDialect();

/// Rows as a planner writes them for one engine: a SELECT (without ORDER BY) and its
/// parameters, numbered as the dialect numbers them.
struct PlannedRows {
    std::string select;
    std::vector<Value> parameters;
    std::vector<std::string> columns; // names of the SELECT's columns, in order
};

/// The engine a plan is written for.
struct PlanTarget {
    const sql::Dialect& dialect;
    /// The SQL name of each table's rows there, in the order the tables were given.
    std::vector<std::string> tables;
    /// When not empty, the SQL function that counts a row as found: the SELECT calls it,
    /// as the last of its conditions, once for each row it keeps. It takes any arguments
    /// and returns 1.
    std::string_view foundRowCounter;
    /// When set, the rows of one part of the answer: those whose rows of table `table` have
    /// rowids from `first` to `last`.
    struct RowidRange {
        std::size_t table = 0;
        int64_t first = 0, last = 0;
    };
    std::optional<RowidRange> range;
    /// Fields whose values are known: where a row of another table is joined to a row of
    /// table `table` on field `field`, the SELECT calls `KeyTest(set, value)` with the
    /// other row's value, which is 0 when no row of that table that can meet its own
    /// conditions holds it there.
    struct KeySet {
        std::size_t table = 0;
        std::string field;
        int set = 0;
    };
    std::vector<KeySet> keySets;
};

/// The SQL function of PlanTarget::keySets.
inline constexpr std::string_view KeyTest = "velta_key_in";

/// Where an answer's rows go beside its table: each row in answer order as it is written,
/// its values as the table reads them back, so that a file can be written from the same
/// rows instead of from the table once it is whole. Only rows that pass through this
/// process on their way in are passed on (an answer found in parts, or by a server): an
/// answer that one SQLite statement finds and inserts is written faster that way and
/// read back after, and its rows are never started.
class AnswerRows {
public:
    virtual ~AnswerRows() = default;
    /// Called once, before the first row, with the answer's fields.
    virtual Status start(const TableSchema& schema) = 0;
    /// A failure stops the work.
    virtual Status row(const std::vector<Value>& values) = 0;
};

/// One answer being written. Abandoned (its new file removed) unless committed.
class AnswerWriter {
public:
    /// Most tables read in place at once.
    static constexpr std::size_t MaxAttached = 10;

    explicit AnswerWriter(Session& session);
    ~AnswerWriter();
    AnswerWriter(const AnswerWriter&) = delete;
    AnswerWriter& operator=(const AnswerWriter&) = delete;

    /// Starts a new, empty file beside `answerFile` for the answer over `tables`, and
    /// takes hold of the engines that read them, on the caller's thread: from here to
    /// commit() the work may run on another thread, and watch() can stop it from this one.
    Status begin(const std::filesystem::path& answerFile, const std::vector<TableRef>& tables);
    /// Where the planner's own functions go: those its SQL calls when it runs here.
    sql::FunctionHost& functions();
    /// Makes the planner's own functions where its SQL runs here: on the answer's own
    /// connection now, and on each worker that finds a part of the answer.
    using FunctionMaker = std::function<Status(sql::FunctionHost&)>;
    Status addFunctions(FunctionMaker make);

    /// A column the answer rows are ordered by.
    struct SortColumn {
        std::size_t column = 0; // index into the columns of the answer's rows
        bool descending = false;
    };
    /// The answer's rows in the target's terms, the answer's fields (one per column), and
    /// their order (most significant first), which becomes the answer's table order.
    struct Answer {
        PlannedRows rows;
        TableSchema schema;
        std::vector<SortColumn> order;
        /// True when the answer may be found in parts, each over a range of one table's
        /// rows, whose sorted rows merged are the answer: no group of rows makes a row.
        bool inParts = false;
        /// True when its rows are distinct: a row two parts find is one row.
        bool distinct = false;
        /// The name each table's rows go by in the SELECT, in the order of the tables.
        std::vector<std::string> aliases;
        /// Whole-number fields that join a table to another, and the SELECT of the values
        /// they hold in the rows that can meet the table's own conditions: what a
        /// PlanTarget::KeySet may stand for.
        struct KeyValues {
            std::size_t table = 0;
            std::string field;
            PlannedRows rows;
            std::vector<std::size_t> joined; // the tables joined to it on the field
        };
        std::vector<KeyValues> keyValues;
    };
    using AnswerPlanner = std::function<StatusOr<Answer>(const PlanTarget& target)>;
    /// What of table `table` a query needs where its rows are copied in: with `filtered`,
    /// only the rows that can meet its conditions; without, the fields of every row (for
    /// an engine that can't weigh the conditions). `indexed`: the fields to index.
    struct Stage {
        PlannedRows rows;
        std::vector<std::string> indexed;
    };
    using StagePlanner = std::function<StatusOr<Stage>(
        std::size_t table, const sql::Dialect& dialect, const std::string& source, bool filtered)>;
    /// Finds the answer rows and writes them into the new file. Where one engine holds
    /// every table and can run the whole statement, it finds them; else each table is
    /// read in place or what the query needs of it copied in, and the statement runs here.
    /// A statement an engine refuses as NotHere goes to the next way; any other failure
    /// ends the work.
    Status write(const AnswerPlanner& answer, const StagePlanner& stage);
    /// The statement that found the answer rows.
    const std::string& statement() const { return m_statement; }
    /// Passes every row written into the answer on to `rows` too (none: null). Before write().
    void passRowsTo(AnswerRows* rows) { m_rows = rows; }

    /// Counts the rows the work finds and writes into `progress`, and lets `progress`
    /// stop every statement of the work, on every engine, until unwatch(). After begin().
    Status watch(WorkProgress& progress);
    /// Ends the watch: `progress` may go.
    void unwatch();
    /// True when the watched work was asked to stop.
    bool cancelled() const { return m_progress && m_progress->cancelled(); }

    /// Flushes the new file to disk and renames it over the answer. On failure the old
    /// answer is as it was.
    Status commit();
    /// The committed answer, opened before its rename and kept open: it reads the rows
    /// this writer wrote even after another one has renamed its own answer over the path.
    /// Null until commit() succeeded.
    const std::shared_ptr<TableHandle>& written() const { return m_written; }

private:
    static constexpr std::string_view FoundRowCounter = "velta_row_found";
    /// The attached file of the rows copied in from elsewhere, which the workers that
    /// find parts of an answer read too.
    static constexpr std::string_view Copies = "\"copies\"";

    /// Where one engine holds every table and can run the statement, its answer rows.
    Status answerInOneEngine(const AnswerPlanner& answer);
    /// The rows of table `index` that the query needs, copied in from where they live.
    Status stage(std::size_t index, const StagePlanner& plan, std::string& table);
    /// Attaches a new file for the rows copied in, once.
    Status openCopies();
    void removeCopies();
    /// Runs `rows` on `engine` into a new table `name` of the attached `schema` here.
    Status copyIn(sql::Connection& engine, const PlannedRows& rows, const std::string& schema,
        const std::string& name);
    /// Indexes the fields of a temporary table that the query joins on.
    Status indexFields(const std::string& name, const std::vector<std::string>& fields);
    /// Makes the answer's table and inserts the rows of `select`, in answer order.
    Status insert(
        const Answer& answer, const std::string& select, const std::vector<Value>& parameters);
    /// Makes the answer's table for `schema`, and tells the rows passed on of it.
    Status startAnswer(const TableSchema& schema);
    /// Passes the row the statement stands on, stored as the answer's `fields`, on.
    Status passRow(const std::vector<FieldDef>& fields, const sql::Statement& row);
    /// Where the answer is worth finding in parts side by side, finds them and inserts
    /// their rows merged in answer order; NotHere where it is not.
    Status insertInParts(const AnswerPlanner& plan, const PlanTarget& target, const Answer& answer);
    /// The parts of the answer: the ranges of rows of the table read first, each planned.
    Status planParts(const AnswerPlanner& plan, const PlanTarget& target, const Answer& answer,
        std::vector<Answer>& parts);
    /// Where the plan looks rows up in a table by a field that joins it and the table's
    /// own conditions keep few of its rows, learns the values those rows hold there and
    /// plans the answer again, with `target` testing them.
    Status knowKeys(const AnswerPlanner& plan, PlanTarget& target, Answer& answer);
    /// Makes a worker's connection ready for its part; with `mapLookedUp`, the tables a
    /// join looks rows up in are mapped into memory.
    Status setUpWorker(sql::SqliteConnection& connection, bool mapLookedUp) const;
    void interruptEngines();
    void abandon();

    Session& m_session;
    std::filesystem::path m_answer, m_temporary;
    std::filesystem::path m_named; // the answer as named, when a symbolic link leads to m_answer
    std::unique_ptr<sql::SqliteConnection> m_connection;
    std::vector<QuerySource> m_sources;
    std::vector<file::AttachedFile> m_attached; // the tables read in place
    std::vector<files::DirectoryLock> m_moves; // held while the tables are opened
    std::filesystem::path m_copies; // the file of the rows copied in, once made
    std::set<std::string> m_seldomLookedUp; // schemas the parts of an answer read seldom
    std::vector<FunctionMaker> m_functions;
    std::unique_ptr<file::ConnectionsInWork> m_inWork;
    std::shared_ptr<TableHandle> m_written;
    WorkProgress* m_progress = nullptr;
    std::string m_statement;
    AnswerRows* m_rows = nullptr;
    std::vector<Value> m_passed; // the row being passed on, its room kept for the next
};

} // namespace host::data

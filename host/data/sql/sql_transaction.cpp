// Transactions over a connection: a transaction of its own, or a savepoint inside the
// transaction the connection is in already; and what every connection shares.
#include "host/data/sql/sql.h"

#include <atomic>

namespace host::data::sql {

namespace {

std::atomic<int64_t> openConnections {0};

} // namespace

Connection::Connection()
{
    ++openConnections;
}

Connection::~Connection()
{
    --openConnections;
}

int64_t Connection::openCount()
{
    return openConnections.load();
}

Status Connection::run(std::string_view sql, const std::vector<Value>& parameters)
{
    auto statement = prepare(sql);
    if (!statement.ok())
        return statement.status();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (Status bound = (*statement)->bind(static_cast<int>(i + 1), parameters[i]); !bound.ok())
            return bound;
    }
    Statement::Step step;
    while ((step = (*statement)->step()) == Statement::Step::Row) { }
    return step == Statement::Step::Done ? okStatus() : (*statement)->status();
}

Status Connection::forEachRow(std::string_view select, const std::vector<Value>& parameters,
    const std::function<bool(const std::vector<Value>&)>& take)
{
    auto statement = prepare(select);
    if (!statement.ok())
        return statement.status();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (Status bound = (*statement)->bind(static_cast<int>(i + 1), parameters[i]); !bound.ok())
            return bound;
    }
    std::vector<Value> row;
    Statement::Step step;
    while ((step = (*statement)->step()) == Statement::Step::Row) {
        row.resize(static_cast<std::size_t>((*statement)->columnCount()));
        for (std::size_t c = 0; c < row.size(); ++c)
            row[c] = (*statement)->column(static_cast<int>(c));
        if (!take(row))
            return Status(StatusCode::Cancelled, "the rows were not taken");
    }
    return step == Statement::Step::Done ? okStatus() : (*statement)->status();
}

Transaction::Transaction(Connection& connection, Kind kind)
    : m_connection(connection)
    , m_nested(connection.inTransaction())
{
    // The engine may end a transaction by itself (SQLite rolls one back on some errors): a
    // part begun after that would otherwise be a transaction of its own and commit alone,
    // without the writes before it that it belongs with.
    if (m_connection.m_openTransactions > 0 && !m_nested) {
        m_begun
            = Status(StatusCode::Failed, "the transaction this write belongs to was rolled back");
        return;
    }
    m_begun = m_nested ? m_connection.exec("SAVEPOINT velta_nested")
                       : m_connection.beginTransaction(kind == Kind::Immediate);
    m_active = m_begun.ok();
    if (m_active)
        ++m_connection.m_openTransactions;
}

Transaction::~Transaction()
{
    rollback();
}

Status Transaction::commit()
{
    if (!m_active)
        return m_begun.ok() ? Status(StatusCode::Failed, "the transaction has ended") : m_begun;
    Status committed = m_connection.exec(m_nested ? "RELEASE velta_nested" : "COMMIT");
    if (committed.ok()) {
        m_active = false;
        --m_connection.m_openTransactions;
    }
    return committed; // on failure still active: the destructor rolls it back
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --m_connection.m_openTransactions;

    if (m_connection.inTransaction())
        m_connection.rollbackTransaction(m_nested);
}

} // namespace host::data::sql

// Functions and aggregates of ours registered on a SQLite connection: the calls from
// SQLite's frames into them, which nothing may throw through, and their registration.
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/sqlite_values.h"

#include <memory>
#include <sqlite3.h>
#include <vector>

namespace host::data::sql {

namespace {

// Makes a fresh vector for each call, in the order of the SQL arguments. It may throw when memory
// runs out, so callers keep it inside their try.
std::vector<Value> argumentsOf(int argc, sqlite3_value** argv)
{
    std::vector<Value> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        args.push_back(valueOf(argv[i]));
    return args;
}

void callFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The user data is the Function that createFunction() put on the heap; SQLite keeps it until
    // destroyFunction().
    auto* function = static_cast<SqliteConnection::Function*>(sqlite3_user_data(context));
    // Nothing may throw through SQLite's frames, not even building the arguments.
    try {
        setResult(context, (*function)(argumentsOf(argc, argv)));
    } catch (const std::exception& e) {
        // With -1 SQLite reads up to the terminating zero. It copies the message, so the exception
        // may end here. The statement then fails with this text.
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "function failed", -1);
    }
}

// SQLite calls this when the function is replaced, when the connection closes or when registering
// fails, so nothing else may delete the holder.
void destroyFunction(void* function)
{
    delete static_cast<SqliteConnection::Function*>(function);
}

/// What SQLite's aggregate context holds for a group: its state, made at its first row.
struct AggregateSlot {
    // A plain pointer, since SQLite hands the slot out as zeroed memory and frees it without
    // running a destructor. finishAggregate() deletes the state.
    Aggregate* state;
};

/// The group's slot (zeroed when new); null on no memory, or when `make` is false and no
/// row came.
AggregateSlot* aggregateSlot(sqlite3_context* context, bool make)
{
    return static_cast<AggregateSlot*>(
        sqlite3_aggregate_context(context, make ? static_cast<int>(sizeof(AggregateSlot)) : 0));
}

// Runs once for each row of a group. SQLite gives the same slot back for the same group, so the
// state lasts from row to row while groups stay apart.
void stepAggregate(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* factory = static_cast<SqliteConnection::AggregateFactory*>(sqlite3_user_data(context));
    try {
        AggregateSlot* slot = aggregateSlot(context, true);
        if (!slot) {
            sqlite3_result_error_nomem(context);
            return;
        }
        // Zeroed memory marks the first row. If the factory throws, the pointer stays null and
        // nothing leaks.
        if (!slot->state)
            slot->state = (*factory)().release();
        slot->state->step(argumentsOf(argc, argv));
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "function failed", -1);
    }
}

/// SQLite calls this once for every group, also when a statement ends early.
void finishAggregate(sqlite3_context* context)
{
    auto* factory = static_cast<SqliteConnection::AggregateFactory*>(sqlite3_user_data(context));
    AggregateSlot* slot = aggregateSlot(context, false);
    // Takes the state over before anything can throw, so it is deleted on every way out; the slot
    // is then cleared so that it does not point to a deleted state.
    std::unique_ptr<Aggregate> state(slot ? slot->state : nullptr);
    if (slot)
        slot->state = nullptr;
    try {
        // A group without rows, such as an aggregate over an empty table, has no state yet; a new
        // one gives the result for no input.
        if (!state)
            state = (*factory)();
        setResult(context, state->result());
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "function failed", -1);
    }
}

void destroyAggregate(void* factory)
{
    delete static_cast<SqliteConnection::AggregateFactory*>(factory);
}

} // namespace

Status SqliteConnection::createFunction(
    const std::string& name, int argumentCount, Function function)
{
    // SQLite keeps only a raw pointer, hence the copy on the heap, which it owns from the call
    // below on. The function is not marked innocuous, so with the untrusted schema set in open() a
    // file's views and triggers cannot call it.
    auto* holder = new Function(std::move(function));
    // On failure SQLite calls destroyFunction itself.
    const int rc = sqlite3_create_function_v2(m_db, name.c_str(), argumentCount, SQLITE_UTF8,
        holder, callFunction, nullptr, nullptr, destroyFunction);
    return rc == SQLITE_OK ? okStatus() : failure(rc);
}

Status SqliteConnection::createCounter(const std::string& name, std::function<void()> count)
{
    // The -1 below accepts any number of arguments. `count` is called without a try around it, so
    // it must not be empty or throw. The function is not marked deterministic, so SQLite does not
    // compute it once and reuse the result, which would miss rows.
    auto* holder = new std::function<void()>(std::move(count));
    const int rc = sqlite3_create_function_v2(
        m_db, name.c_str(), -1, SQLITE_UTF8, holder,
        [](sqlite3_context* context, int, sqlite3_value**) {
            (*static_cast<std::function<void()>*>(sqlite3_user_data(context)))();
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr,
        [](void* counter) { delete static_cast<std::function<void()>*>(counter); });
    return rc == SQLITE_OK ? okStatus() : failure(rc);
}

Status SqliteConnection::createWholeNumberTest(
    const std::string& name, std::function<bool(int64_t set, int64_t value)> has)
{
    using Test = std::function<bool(int64_t, int64_t)>;
    auto* holder = new Test(std::move(has));
    const int rc = sqlite3_create_function_v2(
        m_db, name.c_str(), 2, SQLITE_UTF8, holder,
        [](sqlite3_context* context, int, sqlite3_value** argv) {
            // Looks at the types as stored: 5.0 and '5' are not whole numbers here, so they give 1
            // without a call of `has`. For (7, 5) the answer is that of has(7, 5), which must not
            // throw.
            const bool whole = sqlite3_value_type(argv[0]) == SQLITE_INTEGER
                && sqlite3_value_type(argv[1]) == SQLITE_INTEGER;
            const auto& test = *static_cast<Test*>(sqlite3_user_data(context));
            sqlite3_result_int(context,
                !whole || test(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1])) ? 1 : 0);
        },
        nullptr, nullptr, [](void* test) { delete static_cast<Test*>(test); });
    return rc == SQLITE_OK ? okStatus() : failure(rc);
}

Status SqliteConnection::createAggregate(
    const std::string& name, int argumentCount, AggregateFactory factory)
{
    // Registering stores the factory without calling it; each group gets its own state from it. A
    // step and a final callback in place of a plain one are what make this an aggregate to SQLite.
    auto* holder = new AggregateFactory(std::move(factory));
    const int rc = sqlite3_create_function_v2(m_db, name.c_str(), argumentCount, SQLITE_UTF8,
        holder, nullptr, stepAggregate, finishAggregate, destroyAggregate);
    return rc == SQLITE_OK ? okStatus() : failure(rc);
}

} // namespace host::data::sql

// libpq loaded the first time a server is reached, so that the commands that never reach
// one start without it and the twenty libraries it brings (Kerberos, LDAP, TLS). Each libpq
// function the engine calls is defined here, hidden in this library, and forwards to
// libpq's own; the few reached before a connection exists stand in when libpq can't be
// loaded, so that the failure comes back as a connection refused with the reason.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#pragma GCC visibility push(hidden)
#include <libpq-fe.h>

namespace {

constexpr const char* LibpqName = "libpq.so.5";

struct Libpq {
    void* handle = nullptr;
    std::string failure;
};

const Libpq& libpq()
{
    static const Libpq loaded = [] {
        Libpq result;
        // Kept for the life of the process: its threads and atexit handlers may outlive us.
        result.handle = dlopen(LibpqName, RTLD_NOW | RTLD_LOCAL);
        if (!result.handle) {
            const char* reason = dlerror();
            result.failure
                = std::string(LibpqName) + " can't be loaded: " + (reason ? reason : "not found");
        }
        return result;
    }();
    return loaded;
}

template <typename Function> Function resolve(const char* name)
{
    void* handle = libpq().handle;
    return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

} // namespace

// Defines NAME forwarding to libpq's, or giving FALLBACK when libpq is not there.
// PARAMETERS and ARGUMENTS are lists in their own parentheses and FALLBACK a statement:
// parentheses around them would change what they are.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VELTA_LIBPQ(RESULT, NAME, PARAMETERS, ARGUMENTS, FALLBACK)                                 \
    extern "C" RESULT NAME PARAMETERS                                                              \
    {                                                                                              \
        static const auto real = resolve<RESULT(*) PARAMETERS>(#NAME);                             \
        if (!real)                                                                                 \
            FALLBACK;                                                                              \
        return real ARGUMENTS;                                                                     \
    }
// NOLINTEND(bugprone-macro-parentheses)

// Only a connection's start, a location's parse and their clean-up run without libpq;
// anything else needs a connection or a result, which only libpq makes.
#define VELTA_NEEDS_A_CONNECTION std::abort()

VELTA_LIBPQ(PGconn*, PQconnectdb, (const char* conninfo), (conninfo), return nullptr)
VELTA_LIBPQ(PGconn*, PQconnectdbParams,
    (const char* const* keywords, const char* const* values, int expand_dbname),
    (keywords, values, expand_dbname), return nullptr)
VELTA_LIBPQ(PQconninfoOption*, PQconndefaults, (void), (), return nullptr)
VELTA_LIBPQ(ConnStatusType, PQstatus, (const PGconn* conn), (conn), return CONNECTION_BAD)
VELTA_LIBPQ(char*, PQerrorMessage, (const PGconn* conn), (conn),
    return const_cast<char*>(libpq().failure.c_str()))
VELTA_LIBPQ(void, PQfinish, (PGconn * conn), (conn), return )
VELTA_LIBPQ(
    PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg), {
        if (errmsg)
            *errmsg = strdup(libpq().failure.c_str());
        return nullptr;
    })
VELTA_LIBPQ(void, PQconninfoFree, (PQconninfoOption * connOptions), (connOptions), return )
VELTA_LIBPQ(void, PQfreemem, (void* ptr), (ptr), return std::free(ptr))

VELTA_LIBPQ(int, PQbackendPID, (const PGconn* conn), (conn), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQcancel, (PGcancel * cancel, char* errbuf, int errbufsize),
    (cancel, errbuf, errbufsize), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(void, PQclear, (PGresult * res), (res), return )
VELTA_LIBPQ(char*, PQcmdTuples, (PGresult * res), (res), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQconsumeInput, (PGconn * conn), (conn), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(
    PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(PGresult*, PQexecParams,
    (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
        const char* const* paramValues, const int* paramLengths, const int* paramFormats,
        int resultFormat),
    (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat),
    VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(char*, PQfname, (const PGresult* res, int field_num), (res, field_num),
    VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(void, PQfreeCancel, (PGcancel * cancel), (cancel), return )
VELTA_LIBPQ(
    Oid, PQftype, (const PGresult* res, int field_num), (res, field_num), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(PGcancel*, PQgetCancel, (PGconn * conn), (conn), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(PGresult*, PQgetResult, (PGconn * conn), (conn), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num),
    (res, tup_num, field_num), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQgetlength, (const PGresult* res, int tup_num, int field_num),
    (res, tup_num, field_num), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num),
    (res, tup_num, field_num), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQnfields, (const PGresult* res), (res), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(PGnotify*, PQnotifies, (PGconn * conn), (conn), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQntuples, (const PGresult* res), (res), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQputCopyData, (PGconn * conn, const char* buffer, int nbytes),
    (conn, buffer, nbytes), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQputCopyEnd, (PGconn * conn, const char* errormsg), (conn, errormsg),
    VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode),
    VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(ExecStatusType, PQresultStatus, (const PGresult* res), (res), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQsendQueryParams,
    (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
        const char* const* paramValues, const int* paramLengths, const int* paramFormats,
        int resultFormat),
    (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat),
    VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(PQnoticeProcessor, PQsetNoticeProcessor,
    (PGconn * conn, PQnoticeProcessor proc, void* arg), (conn, proc, arg), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(int, PQsetSingleRowMode, (PGconn * conn), (conn), VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn),
    VELTA_NEEDS_A_CONNECTION)
VELTA_LIBPQ(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen),
    (strtext, retbuflen), VELTA_NEEDS_A_CONNECTION)

#pragma GCC visibility pop

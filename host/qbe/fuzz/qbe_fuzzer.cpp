// libFuzzer target for the QBE engine: any text goes through readFromString, and
// every text it accepts is run into an answer table. A crash, a hang, a refusal
// without a reason, or an accepted query that fails to run is a finding.
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/qbe/query.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using host::data::Value;

/// Two small tables with a field of every type, in a directory of their own.
class Workspace {
public:
    Workspace()
    {
        // A directory in shared memory is preferred on Linux because every input writes an answer
        // table; where it is absent the temporary directory serves.
        const char* shm = "/dev/shm";
        std::filesystem::path base = std::filesystem::is_directory(shm)
            ? std::filesystem::path(shm)
            : std::filesystem::temp_directory_path();
        std::string pattern = (base / "velta-qbe-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X in place, so pattern holds the real directory name only after
        // this call and is copied to m_root afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        std::filesystem::create_directories(m_root / "priv");
        m_session = std::make_unique<host::data::Session>(
            host::data::Aliases {m_root, m_root / "priv", m_root});
        // One row is filled in every field, one is nearly empty, and one has quotes, SQL words and
        // a negative number, so conditions meet blanks and text that needs quoting.
        makeTable("CUST.DB",
            {{"Id", "I"}, {"Name", "A20"}, {"City", "A20"}, {"Born", "D"}, {"Paid", "N"},
                {"Flag", "L"}, {"At", "@"}, {"Starts", "T"}, {"Note", "M"}, {"Blob", "B"}},
            {{1, "Smith", "Paris", "2001-02-03", 1.5, Value::logical(true), "2001-02-03 04:05:06",
                 "04:05:06", "a note", Value::bytes("\x01\x02")},
                {2, "Gonçalves", Value(), Value(), Value(), Value::logical(false), Value(), Value(),
                    Value(), Value()},
                {3, "'; drop table x; --", "Oslo", "1999-12-31", -2.0, Value(), Value(), Value(),
                    Value(), Value()}});
        // The + field gets an empty value. Id 3 occurs twice and Id 2 not at all, so a join with
        // CUST.DB meets repeated matches and a missing one.
        makeTable("ORD.DB", {{"No", "+"}, {"Id", "I"}, {"Amount", "$"}},
            {{Value(), 1, 10.0}, {Value(), 3, 20.5}, {Value(), 3, 0.0}});
    }
    ~Workspace()
    {
        // The session is released before its directory is deleted. The error_code form of
        // remove_all reports a failure there instead of throwing out of the destructor.
        m_session.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    host::data::Session& session() { return *m_session; }

private:
    void makeTable(const std::string& path,
        const std::vector<std::pair<std::string, std::string>>& fields,
        const std::vector<std::vector<Value>>& rows)
    {
        host::data::Table table(*m_session);
        if (!table.attach(path) || !table.create(fields))
            std::abort();
        host::data::TCursor cursor(*m_session);
        if (!cursor.open(path) || !cursor.edit())
            std::abort();
        for (const auto& row : rows) {
            // Moving to the end before each insert keeps the rows in the order given.
            if (!cursor.end() || !cursor.insertAfterRecord() || !cursor.copyFromArray(row)
                || !cursor.postRecord())
                std::abort();
        }
        if (!cursor.endEdit())
            std::abort();
    }

    std::filesystem::path m_root;
    std::unique_ptr<host::data::Session> m_session;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for the whole process, so later inputs reuse the same two
    // tables.
    static Workspace workspace;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host::qbe::Query query(workspace.session());
    if (!query.readFromString(text)) {
        if (!query.lastError())
            std::abort();
        return 0;
    }
    // Every accepted input writes to the same answer name, so this call must also cope with the
    // table an earlier input left there.
    if (!query.executeQBE(":PRIV:ANSWER.DB")) {
        std::fprintf(stderr, "accepted query failed to run: %s\n%s\n", query.errorMessage().c_str(),
            query.lastSql().c_str());
        std::abort();
    }
    return 0;
}

// The tables benchmarks run on: a temporary directory (all three aliases) with a
// session, and tables built in one transaction through the table engine's bulk loader.
#pragma once

#include "host/data/import/table_builder.h"
#include "host/data/session.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class BenchTables {
public:
    BenchTables()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        m_session
            = std::make_unique<host::data::Session>(host::data::Aliases {m_root, m_root, m_root});
    }
    ~BenchTables()
    {
        m_session.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    BenchTables(const BenchTables&) = delete;
    BenchTables& operator=(const BenchTables&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    host::data::Session& session() { return *m_session; }

    /// Builds `name` with `fields` (name, type) and `key`, its row i (1-based) given by
    /// `row(i)`; aborts when the table cannot be built.
    void build(const std::string& name,
        const std::vector<std::pair<std::string, std::string>>& fields, int64_t rows,
        const std::function<std::vector<host::data::Value>(int64_t)>& row,
        std::vector<std::string> key = {})
    {
        host::data::TableSchema schema;
        for (const auto& [field, type] : fields)
            schema.fields.push_back(*host::data::FieldDef::make(field, type));
        schema.key = std::move(key);
        host::data::TableBuilder builder(*m_session);
        if (!builder.begin(name, schema).ok())
            std::abort();
        for (int64_t i = 1; i <= rows; ++i) {
            if (!builder.append(row(i)).ok())
                std::abort();
        }
        if (!builder.finish().ok())
            std::abort();
    }

private:
    std::filesystem::path m_root;
    std::unique_ptr<host::data::Session> m_session;
};

} // namespace bench

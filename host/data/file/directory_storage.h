// Tables as files in directories, one SQLite file per table: found by name without regard
// to case, made whole beside their place and renamed into it, read in place by queries.
#pragma once

#include "host/data/storage.h"

namespace host::data::file {

class DirectoryStorage final : public Storage {
public:
    StatusOr<std::string> find(
        const std::filesystem::path& place, const std::string& fileName) override;
    StatusOr<std::vector<std::string>> list(const std::filesystem::path& place) override;
    StatusOr<std::shared_ptr<TableHandle>> open(const TableRef& table, int busyTimeoutMs) override;
    Status create(const TableRef& table, const TableSchema& schema) override;
    StatusOr<TableSchema> readSchema(const TableRef& table, int busyTimeoutMs) override;
    /// Checks several files side by side: a large directory would otherwise wait for each
    /// file in turn.
    std::vector<Status> probeTables(
        const std::vector<TableRef>& tables, int busyTimeoutMs) override;
    bool buildsInPlace() const override { return true; }
    Status adopt(
        const std::filesystem::path& directory, const std::vector<std::string>& fileNames) override;
    StatusOr<std::vector<QuerySource>> querySources(const std::vector<TableRef>& tables) override;

    void setBusyTimeout(int) override { }
};

} // namespace host::data::file

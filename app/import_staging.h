// Where one run of velta import builds its tables before they take their places, so that
// the run leaves all of its tables or none of them.
#pragma once

#include "host/data/import/staged_tables.h"
#include "host/data/session.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace app {

class ImportStaging {
public:
    ImportStaging() = default;
    ~ImportStaging(); // what was built and not committed goes
    ImportStaging(const ImportStaging&) = delete;
    ImportStaging& operator=(const ImportStaging&) = delete;

    /// For a working directory, a staging folder in it (StagedTables: what a killed run
    /// was moving in is moved in first); for a server's working database, a temporary
    /// directory of its own.
    host::data::Status begin(host::data::Session& work);
    /// The session whose :WORK: the tables are built in (:PRIV: and :VELTA: as `work`'s).
    host::data::Session& session() { return *m_session; }
    /// Puts the tables built (their file names) in place, all at once: moved into the
    /// directory in one step, or taken into the database in one transaction.
    host::data::Status commit(const std::vector<std::string>& tables);
    /// A line for each killed run whose tables begin() moved in.
    const std::string& recovered() const { return m_staged.recovered(); }

private:
    host::data::Session* m_work = nullptr;
    host::data::StagedTables m_staged;
    std::filesystem::path m_temporary; // for a server
    std::unique_ptr<host::data::Session> m_session;
};

} // namespace app

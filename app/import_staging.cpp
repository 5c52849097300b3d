// ImportStaging: a StagedTables folder in the working directory, or a temporary directory
// whose tables the server's storage adopts in one transaction.
#include "app/import_staging.h"

#include "host/data/storage.h"

#include <cstdlib>
#include <system_error>

namespace app {

using host::data::Status;
using host::data::StatusCode;

ImportStaging::~ImportStaging()
{
    m_session.reset();
    std::error_code ec;
    if (!m_temporary.empty())
        std::filesystem::remove_all(m_temporary, ec);
}

Status ImportStaging::begin(host::data::Session& work)
{
    m_work = &work;
    host::data::Aliases aliases = work.aliases();
    aliases.workServer.reset();
    if (work.aliases().workServer) {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-import-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return Status(StatusCode::Io, "can't make a temporary directory");
        aliases.work = m_temporary = pattern;
    } else {
        if (Status begun = m_staged.begin(work.aliases().work, "import"); !begun.ok())
            return begun;
        aliases.work = m_staged.folder();
    }
    m_session = std::make_unique<host::data::Session>(std::move(aliases));
    return {};
}

Status ImportStaging::commit(const std::vector<std::string>& tables)
{
    m_session.reset(); // its handles on the tables built are closed first
    if (m_temporary.empty())
        return m_staged.commit();
    const auto& server = *m_work->aliases().workServer;
    return m_work->storage(host::data::TableRef::inDatabase(server.label, {}))
        .adopt(m_temporary, tables);
}

} // namespace app

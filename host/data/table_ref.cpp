// A table reference's identity, the same for every spelling of its place.
#include "host/data/table_ref.h"

#include <system_error>

namespace host::data {

std::string TableRef::identity() const
{
    if (m_home != Home::Directory)
        return path().string();
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(path(), ec);
    return ec ? path().string() : canonical.string();
}

} // namespace host::data

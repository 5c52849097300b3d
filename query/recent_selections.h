// Where the main form keeps selections: the names a user types for selection files, how
// menus show them, the last selection saved when the form closes, and the list of the
// files saved or opened most recently, all in :PRIV:.
#pragma once

#include "host/data/session.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace query {

/// How many recent selection files the list keeps.
inline constexpr std::size_t MaxRecentSelections = 8;

/// The selection the main form saved when it last closed.
std::filesystem::path lastSelectionFile(const host::data::Aliases& aliases);

/// The file a typed name stands for: a relative one is in :WORK:, and a name without an
/// extension gets ".vsel".
std::filesystem::path selectionPath(const host::data::Aliases& aliases, const std::string& typed);

/// A selection file as menus and the status line show it: from :WORK: on when it is
/// there, else in full.
std::string shownPath(const host::data::Aliases& aliases, const std::filesystem::path& file);

/// The recent selection files, most recent first.
class RecentSelections {
public:
    explicit RecentSelections(const host::data::Aliases& aliases);

    /// The files of the list that are still there.
    std::vector<std::filesystem::path> files() const;
    /// Puts `file` first (once). False, with the reason, when the list can't be written.
    bool add(const std::filesystem::path& file, std::string& error) const;

private:
    std::vector<std::filesystem::path> stored() const;
    std::filesystem::path m_list;
};

} // namespace query

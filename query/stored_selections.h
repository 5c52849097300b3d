// Selections stored in the working set (the table VLTSELS.DB of :WORK:, a directory's or a
// server's alike), so that everyone who works on it finds them: each under a name, every
// save of a name a new version kept beside the earlier ones, with who saved it and when.
#pragma once

#include "host/data/session.h"
#include "host/data/sql/status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace query {

struct StoredSelection {
    std::string name;
    int64_t version = 0; // from 1, one more at each save of the name
    std::string owner; // the login name of the user who saved it
    std::string saved; // yyyy-mm-dd hh:mm:ss, local time
    std::string document; // the selection file's document
};

/// The login name the stores are made under: $LOGNAME or $USER, else the system's.
std::string selectionOwner();

/// Stores `document` as the next version of `name` (made 1 when the name is new); the
/// version it got. The table is made on first use.
host::data::StatusOr<int64_t> storeSelection(host::data::Session& session, const std::string& name,
    const std::string& document, const std::string& owner);
/// The latest version of each stored name, sorted by name without case.
host::data::StatusOr<std::vector<StoredSelection>> storedSelections(host::data::Session& session);
/// Every version of `name`, the latest first; none when the name is not stored.
host::data::StatusOr<std::vector<StoredSelection>> storedVersions(
    host::data::Session& session, const std::string& name);
/// Every version of every stored name, as a list to choose from offers them: the names
/// sorted without case, each name's latest version first.
host::data::StatusOr<std::vector<StoredSelection>> everyStoredVersion(host::data::Session& session);
/// A stored version as that list shows it: "NAME, version N (OWNER, SAVED)".
std::string offeredLabel(const StoredSelection& stored);
/// The version of `offered` an answer names: its label, "NAME, version N", or NAME alone
/// for its latest version; null when it names none.
const StoredSelection* chosenVersion(
    const std::vector<StoredSelection>& offered, std::string_view answer);
/// Version `version` of `name` (without one, the latest); Gone when there is none.
host::data::StatusOr<StoredSelection> storedSelection(host::data::Session& session,
    const std::string& name, std::optional<int64_t> version = std::nullopt);
/// Removes every version of `name`; how many went (none when the name is not stored).
host::data::StatusOr<int64_t> removeStoredSelection(
    host::data::Session& session, const std::string& name);

} // namespace query

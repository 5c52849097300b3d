// The fault plan of the SQL layer, for tests: it makes one call (or every call from one
// on) fail as its storage would fail, so that a test can walk through every failure a
// piece of work can meet, on every storage.
#pragma once

#include <cstdint>
#include <optional>

namespace host::data::sql {

/// Where a plan strikes: opening a file or a connection, preparing a statement, stepping
/// one that reads, and writing (a step of a statement that writes, or statements run by
/// exec()).
enum class FaultSite : unsigned { Open = 1, Prepare = 2, Step = 4, Write = 8 };
enum class Failure { IoError, DiskFull, Busy };
/// The calls at the plan's sites are counted, process-wide, and the `failAt`-th of them
/// (with `persistent`, every one from then on) fails as the storage fails with `failure`,
/// without running. A rollback never fails: it is how a failed write recovers. With no
/// plan set, a call costs one load of a flag.
struct FaultPlan {
    unsigned sites = 0; // FaultSite bits
    int64_t failAt = 1;
    Failure failure = Failure::IoError;
    bool persistent = false;
};
void setFaultPlan(const FaultPlan& plan);
void clearFaultPlan();
/// Calls the plan counted, and those it failed.
struct FaultCount {
    int64_t counted = 0;
    int64_t failed = 0;
};
FaultCount faultCount();

/// For the storages: counts a call at `site` and tells whether the plan fails it, and how.
std::optional<Failure> plannedFailure(FaultSite site);

} // namespace host::data::sql

// The fault plan of the SQL layer, for tests: it makes one call (or every call from one
// on) fail as SQLite would, so that a test can walk through every failure a piece of
// work can meet.
#pragma once

#include <cstdint>

namespace host::data::sql {

/// Where a plan strikes: opening a file, preparing a statement, stepping one that reads,
/// and writing (a step of a statement that writes, or statements run by exec()).
enum class FaultSite : unsigned { Open = 1, Prepare = 2, Step = 4, Write = 8 };
enum class Failure { IoError, DiskFull, Busy };
/// The calls at the plan's sites are counted, process-wide, and the `failAt`-th of them
/// (with `persistent`, every one from then on) fails as SQLite fails with `failure`,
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

} // namespace host::data::sql

// The fault plan's state, process-wide: the plan, and the calls it has counted and failed.
#include "host/data/sql/sql_faults.h"

#include <atomic>

namespace host::data::sql {

namespace {

// Decides whether a call at a given site should fail on purpose, from one process-wide plan that
// setFaultPlan installs and plannedFailure consults and counts against.
struct Faults {
    std::atomic<bool> planned {false};
    FaultPlan plan;
    std::atomic<int64_t> counted {0}, failed {0};
};

Faults& faults()
{
    static Faults instance;
    return instance;
}

} // namespace

void setFaultPlan(const FaultPlan& plan)
{
    Faults& state = faults();
    state.planned.store(false, std::memory_order_release);
    state.plan = plan;
    state.counted = 0;
    state.failed = 0;
    // Stored last, with release, so that a call which reads true from it also sees the plan and
    // the zeroed counts.
    state.planned.store(true, std::memory_order_release);
}

void clearFaultPlan()
{
    faults().planned.store(false, std::memory_order_release);
}

FaultCount faultCount()
{
    return {faults().counted.load(), faults().failed.load()};
}

std::optional<Failure> plannedFailure(FaultSite site)
{
    Faults& state = faults();
    if (!state.planned.load(std::memory_order_acquire))
        return std::nullopt;
    const FaultPlan& plan = state.plan;
    if ((plan.sites & static_cast<unsigned>(site)) == 0)
        return std::nullopt;
    const int64_t n = state.counted.fetch_add(1) + 1;
    // With failAt 3, calls 1 and 2 pass and 3 fails; 4 passes too unless the plan is persistent.
    if (n < plan.failAt || (n > plan.failAt && !plan.persistent))
        return std::nullopt;
    state.failed.fetch_add(1);
    return plan.failure;
}

} // namespace host::data::sql
